// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_editor.h"

#include "records/assign_field.h"
#include "records/route_import.h"
#include "synthesis/generator.h"
#include "synthesis/track_shape.h"

#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// The sample lap: 1000 m at 5 m spacing on the standard track, with the standard seed.
constexpr TrackConfig sampleTrack = standardTrack;
constexpr double sampleDistance = 1000;
constexpr double sampleSpacing = 5;
constexpr qint64 sampleSeed = standardSeed;

}  // namespace

// Holds the form for a new route, the selected route and one message. The sample and a file import
// both write coordinate text into the form, and save parses whatever text is there. m_filledName
// remembers the last name the editor itself put in, which is how fillSample and takeImport tell it
// from a typed one.
RouteEditor::RouteEditor(QObject *parent) : QObject(parent) {}

void RouteEditor::setNewName(const QString &name) { assignField(this, m_newName, name, &RouteEditor::newNameChanged); }
void RouteEditor::setNewText(const QString &text) { assignField(this, m_newText, text, &RouteEditor::newTextChanged); }
void RouteEditor::setMessage(const QString &message, bool success)
{
    // Flag and text share messageChanged, so both are stored before it is emitted. A flip of the
    // flag signals even when the text is unchanged.
    if (success != m_messageIsSuccess) {
        m_messageIsSuccess = success;
        m_message = message;
        emit messageChanged();
        return;
    }
    assignField(this, m_message, message, &RouteEditor::messageChanged);
}

void RouteEditor::setSelectedID(const QString &id)
{
    assignField(this, m_selectedID, id, &RouteEditor::selectedIDChanged);
}

void RouteEditor::setLibrary(RouteLibrary *library)
{
    if (m_library == library)
        return;
    m_library = library;
    emit libraryChanged();
}

QString RouteEditor::sampleText()
{
    const TrackShape shape(sampleTrack, sampleDistance, sampleSeed);
    return RouteImport::coordinateText(shape.points(sampleDistance, sampleSpacing));
}

void RouteEditor::fillSample()
{
    setNewText(sampleText());
    if (m_newName.isEmpty() || m_newName == m_filledName)
        fillName(sampleName());
}

void RouteEditor::fillName(const QString &name)
{
    setNewName(name);
    m_filledName = name;
}

// Each refusal sets a message and leaves name and text in place for correction; only a stored
// route clears the form. Without a library the save ends as a failed one.
bool RouteEditor::save()
{
    const QList<RoutePoint> points = Generator::parseCoordinates(m_newText);
    if (points.size() > maxRoutePoints) {
        setMessage(QCoreApplication::translate("RouteEditor", "%1，没有保存。").arg(GenerationError::routeTooLong(maxRoutePoints).errorDescription()));
        return false;
    }
    if (points.size() < 2) {
        setMessage(QCoreApplication::translate("RouteEditor", "至少要有两个合法坐标（一行一个 lat,lng）。"));
        return false;
    }
    const QString name = m_newName.trimmed();
    if (name.isEmpty()) {
        setMessage(QCoreApplication::translate("RouteEditor", "先给路线起个名字。"));
        return false;
    }
    const std::optional<SavedRoute> saved = m_library ? m_library->save(name, points) : std::nullopt;
    if (!saved) {
        setMessage(QCoreApplication::translate("RouteEditor", "保存失败，检查坐标格式。"));
        return false;
    }
    setMessage(QCoreApplication::translate("RouteEditor", "已保存：%1（%2 点 / %3 km）")
                   .arg(saved->name, QString::number(saved->pointCount()), saved->distanceKmText()),
               true);
    setSelectedID(uuidText(saved->id));
    setNewName({});
    setNewText({});
    return true;
}

void RouteEditor::toggle(const QString &id)
{
    setSelectedID(m_selectedID == id ? QString() : id);
}

void RouteEditor::remove(const QString &id)
{
    if (m_library)
        m_library->remove(id);
    // The selection goes with the route, or selectedID would go on naming the removed one.
    if (m_selectedID == id)
        setSelectedID({});
}

bool RouteEditor::importFile(const QUrl &file)
{
    // Raised before the URL check, so even a refused file overrides a read still running. If file
    // A starts as 1 and file B as 2, A's result compares 1 with 2 and is dropped, whichever read
    // ends first.
    const quint64 generation = ++m_importGeneration;
    // A dialog hands a URL; only local files are read.
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        // An overtaken read returns before it reaches the importing flag, so the flag has to be
        // cleared here.
        assignField(this, m_importing, false, &RouteEditor::importingChanged);
        emit importFinished(takeImport(RouteImportFailure{RouteImportError::unreadable}));
        return false;
    }
    assignField(this, m_importing, true, &RouteEditor::importingChanged);
    // The first lambda runs on a pool thread and therefore holds a copy of the path and no member.
    // Passing this to then brings the result back to the editor's thread and cancels the
    // continuation if the editor is destroyed first.
    QtConcurrent::run([path = file.toLocalFile()] { return RouteImport::readFile(path); })
        .then(this, [this, generation](const RouteImport::Result &result) {
            // The flag, the form and the message now belong to the newer call, so an overtaken
            // read ends without importFinished.
            if (generation != m_importGeneration)
                return;
            assignField(this, m_importing, false, &RouteEditor::importingChanged);
            emit importFinished(takeImport(result));
        });
    // True says only that the read has started; importFinished carries its outcome.
    return true;
}

bool RouteEditor::takeImport(const RouteImport::Result &result)
{
    // A failed import changes only the message; the name and text already in the form stay.
    if (const auto *failure = std::get_if<RouteImportFailure>(&result)) {
        setMessage(RouteImport::message(*failure));
        return false;
    }
    const ImportedRoute &route = std::get<ImportedRoute>(result);
    setNewText(RouteImport::coordinateText(route.points));
    // A name the user typed stays; one that came with the previous points goes with them, or a
    // save would file these points under another route's name.
    if (m_newName.trimmed().isEmpty() || m_newName == m_filledName)
        fillName(route.name);
    // An older save or import message no longer describes the form.
    setMessage({});
    return true;
}

}  // namespace paceloom
