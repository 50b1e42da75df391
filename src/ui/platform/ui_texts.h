// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the UI library that more than one screen shows.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace paceloom {

// A view model was created without the stores it writes to: a fault of the code that made it.
inline QString missingStoreText() { return QCoreApplication::translate("UiTexts", "内部错误：界面没有接上历史记录或健康数据库，未写入任何数据。"); }

}  // namespace paceloom
