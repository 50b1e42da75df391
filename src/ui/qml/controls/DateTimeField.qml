// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Paceloom.UI

// The date field with hour and minute wheels.
DateField {
    showsTime: true
}
