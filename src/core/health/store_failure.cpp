// SPDX-License-Identifier: GPL-3.0-or-later
#include "store_failure.h"

#include <QCoreApplication>

#include <array>

namespace paceloom {

namespace {

// The text of each failure (UTF-8, the translation source); %1 stands for the detail.
struct StoreFailureTraits {
    StoreFailure failure;
    const char *text;
};

// failureText() finds a row by the enum value alone, so the rows must follow the declaration
// order. A new failure needs a row at the same position and a higher count here.
constexpr std::array<StoreFailureTraits, 13> storeFailureTable{{
    {StoreFailure::noDataLocation, QT_TRANSLATE_NOOP("StoreFailure", "系统没有提供数据目录，无法创建健康数据库")},
    {StoreFailure::cannotOpen, QT_TRANSLATE_NOOP("StoreFailure", "无法打开健康数据库：%1")},
    {StoreFailure::newerSchema, QT_TRANSLATE_NOOP("StoreFailure", "健康数据库来自更新版本的 Paceloom（版本 %1），这一版无法使用它")},
    {StoreFailure::olderSchema, QT_TRANSLATE_NOOP("StoreFailure", "健康数据库来自较旧版本的 Paceloom（版本 %1），写入一次后才能读取")},
    {StoreFailure::foreignDatabase, QT_TRANSLATE_NOOP("StoreFailure", "「%1」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样")},
    {StoreFailure::database, QT_TRANSLATE_NOOP("StoreFailure", "健康数据库出错：%1")},
    {StoreFailure::notAuthorized, QT_TRANSLATE_NOOP("StoreFailure", "没有写入「%1」的权限")},
    {StoreFailure::notDetermined, QT_TRANSLATE_NOOP("StoreFailure", "还没有决定是否允许写入「%1」")},
    {StoreFailure::invalidObject, QT_TRANSLATE_NOOP("StoreFailure", "数据无效：%1")},
    {StoreFailure::duplicateObject, QT_TRANSLATE_NOOP("StoreFailure", "这条数据已经保存过了")},
    {StoreFailure::workoutMissing, QT_TRANSLATE_NOOP("StoreFailure", "这条训练记录不在健康数据库里")},
    {StoreFailure::emptyRoute, QT_TRANSLATE_NOOP("StoreFailure", "路线里没有轨迹点")},
    {StoreFailure::routeFinished, QT_TRANSLATE_NOOP("StoreFailure", "这条路线已经收尾，不能再改动")},
}};

constexpr bool tableInOrder()
{
    // With cannotOpen and newerSchema swapped, index 1 would hold value 2 and the build would
    // stop. A count above the rows given leaves zeroed rows, whose failure reads as
    // noDataLocation, and is caught too.
    for (std::size_t i = 0; i < storeFailureTable.size(); ++i) {
        if (static_cast<std::size_t>(storeFailureTable[i].failure) != i)
            return false;
    }
    return true;
}
static_assert(tableInOrder(), "one row per failure, in declaration order");

}  // namespace

QString failureText(StoreFailure failure, const QString &detail)
{
    const StoreFailureTraits &row = storeFailureTable[static_cast<std::size_t>(failure)];
    // The context must equal the one in the table's macros, or the lookup misses and the Chinese
    // source text is returned.
    const QString text = QCoreApplication::translate("StoreFailure", row.text);
    // The translated text is tested, not the source. arg() without a %1 would lose the detail, so
    // it is appended instead; an empty detail changes nothing there.
    return text.contains(u"%1") ? text.arg(detail) : text + detail;
}

}  // namespace paceloom
