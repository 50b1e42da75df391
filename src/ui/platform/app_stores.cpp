// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_stores.h"

namespace paceloom {

namespace {

// Lives as a child of its engine, so each engine (the app's, each test's) has its own stores.
class StoreRegistry : public QObject {
public:
    StoreRegistry(const AppStores &stores, QObject *parent) : QObject(parent), stores(stores) {}
    AppStores stores;
};

StoreRegistry *registryOf(const QQmlEngine &engine)
{
    for (QObject *child : engine.children()) {
        if (auto *registry = dynamic_cast<StoreRegistry *>(child))
            return registry;
    }
    return nullptr;
}

}  // namespace

void installStores(QQmlEngine &engine, const AppStores &stores)
{
    if (StoreRegistry *existing = registryOf(engine))
        existing->stores = stores;
    else
        new StoreRegistry(stores, &engine);
}

const AppStores *installedStores(const QQmlEngine *engine)
{
    const StoreRegistry *registry = engine ? registryOf(*engine) : nullptr;
    return registry ? &registry->stores : nullptr;
}

}  // namespace paceloom
