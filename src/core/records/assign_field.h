// SPDX-License-Identifier: GPL-3.0-or-later
// Assigns a published field of a QObject (a store here, a view model in the UI) and announces it,
// only when the value changes.
#pragma once

namespace paceloom {

template <typename Model, typename T, typename Signal>
bool assignField(Model *model, T &field, const T &value, Signal changed)
{
    if (field == value)
        return false;
    field = value;
    emit (model->*changed)();
    return true;
}

}  // namespace paceloom
