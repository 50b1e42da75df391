// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a view model alive while a task of its runs, even when the screen that owns it is
// destroyed meanwhile; the task then finishes its work and the model goes away afterwards. A quit
// waits for it (WorkInFlight).
#pragma once

#include "work_in_flight.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace paceloom {

class TaskKeepAlive {
public:
    explicit TaskKeepAlive(QObject *model) : m_model(model) {}

    // Detaches the model from its owner for the duration of the task.
    void hold()
    {
        if (m_holding)
            return;
        m_holding = true;
        WorkInFlight::started();
        m_owner = m_model->parent();
        m_hadOwner = m_owner != nullptr;
        m_ownership = QQmlEngine::objectOwnership(m_model);
        QQmlEngine::setObjectOwnership(m_model, QQmlEngine::CppOwnership);
        m_model->setParent(nullptr);
    }

    // Gives the model back to its owner, or deletes it when the owner is gone.
    void release()
    {
        if (!m_holding)
            return;
        m_holding = false;
        WorkInFlight::ended();
        if (m_hadOwner && !m_owner) {
            m_model->deleteLater();
            return;
        }
        if (m_owner)
            m_model->setParent(m_owner);
        QQmlEngine::setObjectOwnership(m_model, m_ownership);
    }

private:
    QObject *m_model;
    QPointer<QObject> m_owner;
    bool m_hadOwner = false;
    QQmlEngine::ObjectOwnership m_ownership = QQmlEngine::CppOwnership;
    bool m_holding = false;
};

}  // namespace paceloom
