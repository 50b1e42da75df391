#include "store_failure.h"

#include <array>

namespace paceloom {

namespace {

// The text around the detail of each failure (UTF-8); failures without a detail have no "after".
struct StoreFailureTraits {
    StoreFailure failure;
    const char *before;
    const char *after;
};

constexpr std::array<StoreFailureTraits, 13> storeFailureTable{{
    {StoreFailure::noDataLocation, "系统没有提供数据目录，无法创建健康数据库", ""},
    {StoreFailure::cannotOpen, "无法打开健康数据库：", ""},
    {StoreFailure::newerSchema, "健康数据库来自更新版本的 Paceloom（版本 ", "），这一版无法使用它"},
    {StoreFailure::olderSchema, "健康数据库来自较旧版本的 Paceloom（版本 ", "），写入一次后才能读取"},
    {StoreFailure::foreignDatabase, "「", "」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样"},
    {StoreFailure::database, "健康数据库出错：", ""},
    {StoreFailure::notAuthorized, "没有写入「", "」的权限"},
    {StoreFailure::notDetermined, "还没有决定是否允许写入「", "」"},
    {StoreFailure::invalidObject, "数据无效：", ""},
    {StoreFailure::duplicateObject, "这条数据已经保存过了", ""},
    {StoreFailure::workoutMissing, "这条训练记录不在健康数据库里", ""},
    {StoreFailure::emptyRoute, "路线里没有轨迹点", ""},
    {StoreFailure::routeFinished, "这条路线已经收尾，不能再改动", ""},
}};

constexpr bool tableInOrder()
{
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
    return QString::fromUtf8(row.before) + detail + QString::fromUtf8(row.after);
}

}  // namespace paceloom
