#include "store_failure.h"

namespace paceloom {

using namespace Qt::StringLiterals;

QString failureText(StoreFailure failure, const QString &detail)
{
    switch (failure) {
    case StoreFailure::noDataLocation:
        return u"系统没有提供数据目录，无法创建健康数据库"_s;
    case StoreFailure::cannotOpen:
        return u"无法打开健康数据库："_s + detail;
    case StoreFailure::newerSchema:
        return u"健康数据库来自更新版本的 Paceloom（版本 "_s + detail + u"），这一版无法使用它"_s;
    case StoreFailure::olderSchema:
        return u"健康数据库来自较旧版本的 Paceloom（版本 "_s + detail + u"），写入一次后才能读取"_s;
    case StoreFailure::foreignDatabase:
        return u"「"_s + detail + u"」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样"_s;
    case StoreFailure::database:
        return u"健康数据库出错："_s + detail;
    case StoreFailure::notAuthorized:
        return u"没有写入「"_s + detail + u"」的权限"_s;
    case StoreFailure::notDetermined:
        return u"还没有决定是否允许写入「"_s + detail + u"」"_s;
    case StoreFailure::invalidObject:
        return u"数据无效："_s + detail;
    case StoreFailure::duplicateObject:
        return u"这条数据已经保存过了"_s;
    case StoreFailure::workoutMissing:
        return u"这条训练记录不在健康数据库里"_s;
    case StoreFailure::emptyRoute:
        return u"路线里没有轨迹点"_s;
    case StoreFailure::routeFinished:
        return u"这条路线已经收尾，不能再改动"_s;
    }
    return {};
}

}  // namespace paceloom
