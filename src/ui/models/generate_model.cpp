// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate_model.h"

#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/assign_field.h"
#include "records/history_store.h"
#include "records/recording_import.h"
#include "records/route_import.h"
#include "records/route_library.h"
#include "recording/workout_recorder.h"
#include "synthesis/generator.h"
#include "synthesis/number_text.h"
#include "synthesis/track_shape.h"
#include "task_keep_alive.h"
#include "ui_texts.h"

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Assigns and announces only a real change.
template <typename T, typename Signal>
void assign(GenerateModel *model, T &field, const T &value, Signal signal, bool affectsPlan = true)
{
    // Fields that only show state, such as status texts and busy flags, pass false for
    // affectsPlan, so changing them doesn't make plan readers recompute.
    if (assignField(model, field, value, signal) && affectsPlan)
        emit model->planChanged();
}

// The track sketch's spacing: fine enough for the bends at the sketch's size.
constexpr double sketchSpacingMeters = 5;

// Halves away from zero; saturating outside the int range, NaN as 0.
int roundedInt(double value)
{
    // clamp would pass NaN through, and casting NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    // Clamped before the cast, since a double outside the int range has no defined conversion.
    // 172.5 becomes 173 and -2.5 becomes -3.
    return static_cast<int>(std::round(std::clamp(value, double(std::numeric_limits<int>::min()),
                                                  double(std::numeric_limits<int>::max()))));
}

// The centre coordinate as typed, or the fallback when the text is not exactly one number.
double coordinate(const QString &text, double fallback)
{
    // Strips spaces and tabs at both ends only. Blank text leaves begin equal to end, so the
    // second loop stops at once and an empty view goes to the parser.
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return parseDecimal(QStringView(text).mid(begin, end - begin)).value_or(fallback);
}

}  // namespace

GenerateModel::GenerateModel(QObject *parent) : WorkoutFieldsModel(parent), m_startDate(QDateTime::currentDateTime())
{
    // steadyBpm() mixes the live heart-rate profile with the preview's pace, so a change in either
    // one has to announce it.
    connect(this, &GenerateModel::planChanged, this, &GenerateModel::steadyBpmChanged);
    connect(this, &GenerateModel::previewChanged, this, &GenerateModel::steadyBpmChanged);
}

GenerateModel::~GenerateModel() = default;

// ---- plain fields -------------------------------------------------------------------------------

void GenerateModel::setActivityKind(ActivityKind kind)
{
    // Compared before the assignment, as the signals must go out only once m_kind holds the new
    // value.
    const bool changed = m_kind != kind;
    m_kind = kind;
    if (changed) {
        emit kindChanged();
        emit planChanged();
    }
    // Runs even when the kind is unchanged. A kind without routes forces none, and a kind with
    // routes turns none into track, while paste and library stay as they are. So choosing the same
    // kind again also undoes a none set by hand.
    if (!supportsRoute(kind))
        setChosenRouteMode(RouteMode::none);
    else if (m_routeMode == RouteMode::none)
        setChosenRouteMode(RouteMode::track);
    refreshPreview();
}

void GenerateModel::setKind(const QString &raw)
{
    if (const auto kind = parseActivityKind(raw))
        setActivityKind(*kind);
}

void GenerateModel::setStartDate(const QDateTime &date) { assign(this, m_startDate, date, &GenerateModel::startDateChanged); }
void GenerateModel::setChosenRouteMode(RouteMode mode) { assign(this, m_routeMode, mode, &GenerateModel::routeModeChanged); }
void GenerateModel::setTrackLaneMeters(double value) { assign(this, m_trackLaneMeters, value, &GenerateModel::trackLaneMetersChanged); }
void GenerateModel::setSeed(double value) { assign(this, m_seed, value, &GenerateModel::seedChanged); }
void GenerateModel::setTrackHeading(double value) { assign(this, m_trackHeading, value, &GenerateModel::trackHeadingChanged); }
void GenerateModel::setTrackLatitudeText(const QString &text) { assign(this, m_trackLatitudeText, text, &GenerateModel::trackLatitudeTextChanged); }
void GenerateModel::setTrackLongitudeText(const QString &text) { assign(this, m_trackLongitudeText, text, &GenerateModel::trackLongitudeTextChanged); }
void GenerateModel::setPastedText(const QString &text) { assign(this, m_pastedText, text, &GenerateModel::pastedTextChanged); }
void GenerateModel::setParsedPoints(QList<RoutePoint> points) { assign(this, m_parsedPoints, points, &GenerateModel::parsedPointsChanged); }
void GenerateModel::setPasteStatus(const QString &status) { assign(this, m_pasteStatus, status, &GenerateModel::pasteStatusChanged, false); }
void GenerateModel::setSelectedRouteUuid(std::optional<QUuid> id) { assign(this, m_selectedRouteID, id, &GenerateModel::selectedRouteIDChanged); }
// Figures and plots are derived before previewChanged() goes out, so a listener never reads new
// splits beside old figures. An equal preview returns early and skips that work.
void GenerateModel::setPreview(std::optional<RunResult> preview)
{
    if (m_preview == preview)
        return;
    m_preview = std::move(preview);
    // The figures and plot series follow the preview only, not the sliders.
    m_figures = m_preview ? previewFigures(*m_preview) : PreviewFigures{};
    m_plots = m_preview ? previewPlots(*m_preview) : PreviewPlots{};
    emit previewChanged();
}
void GenerateModel::setPreviewError(std::optional<QString> error) { assign(this, m_previewError, error, &GenerateModel::previewErrorChanged, false); }
void GenerateModel::setExports(QList<ExportFile> exports) { assign(this, m_exports, exports, &GenerateModel::exportsChanged, false); }
void GenerateModel::setExportError(std::optional<QString> error) { assign(this, m_exportError, error, &GenerateModel::exportErrorChanged, false); }
void GenerateModel::setIsExporting(bool exporting) { assign(this, m_isExporting, exporting, &GenerateModel::isExportingChanged, false); }
void GenerateModel::setIsWriting(bool writing) { assign(this, m_isWriting, writing, &GenerateModel::isWritingChanged, false); }
void GenerateModel::setStatusText(std::optional<QString> text) { assign(this, m_statusText, text, &GenerateModel::statusTextChanged, false); }
void GenerateModel::setErrorText(std::optional<QString> text) { assign(this, m_errorText, text, &GenerateModel::errorTextChanged, false); }

void GenerateModel::setRouteMode(const QString &raw)
{
    if (const auto mode = parseRouteMode(raw))
        setChosenRouteMode(*mode);
}

QString GenerateModel::selectedRouteID() const
{
    return m_selectedRouteID ? uuidText(*m_selectedRouteID) : QString();
}

void GenerateModel::setSelectedRouteID(const QString &text)
{
    // fromString gives a null id for malformed text, which is stored as no selection rather than
    // as an id to look up.
    const QUuid id = QUuid::fromString(text);
    setSelectedRouteUuid(id.isNull() ? std::nullopt : std::optional(id));
}

void GenerateModel::setHistory(HistoryStore *store)
{
    if (m_history == store)
        return;
    m_history = store;
    emit historyChanged();
}

void GenerateModel::setHealth(HealthAccess *health)
{
    if (m_health == health)
        return;
    m_health = health;
    emit healthChanged();
}

const HealthWriter *GenerateModel::healthWriter() const
{
    return m_health ? &m_health->writer() : nullptr;
}

void GenerateModel::setRoutes(RouteLibrary *library)
{
    if (m_routes == library)
        return;
    m_routes = library;
    emit routesChanged();
    // In library mode the plan's points come from this library, so replacing it changes the plan
    // as well.
    emit planChanged();
}

// ---- derived values ----------------------------------------------------------------------------

TrackConfig GenerateModel::trackConfig() const
{
    // Each coordinate falls back on its own: a valid latitude is kept even when the longitude text
    // doesn't parse.
    return TrackConfig{m_trackLaneMeters, coordinate(m_trackLatitudeText, standardTrack.centerLatitude),
                       coordinate(m_trackLongitudeText, standardTrack.centerLongitude), m_trackHeading};
}

QList<RoutePoint> GenerateModel::resolvedPoints() const
{
    switch (m_routeMode) {
    case RouteMode::paste:
        // Points already parsed win over the text. The text is parsed on the spot only while no
        // points are stored.
        return m_parsedPoints.isEmpty() ? Generator::parseCoordinates(m_pastedText) : m_parsedPoints;
    case RouteMode::library:
        if (!m_routes)
            return {};
        // No selection, or an id the library doesn't hold, ends in an empty list rather than an
        // error.
        if (const auto route = m_routes->route(m_selectedRouteID))
            return route->points;
        return {};
    // Neither mode uses a point list; a track is described by trackConfig() instead.
    case RouteMode::track:
    case RouteMode::none:
        break;
    }
    return {};
}

RunPlan GenerateModel::makePlan() const
{
    // Forces the mode to none for a kind without routes, whatever m_routeMode says. The seed is a
    // double: non-finite values become 0, and the clamp to ±9e18 keeps the cast inside qint64,
    // whose limit is about 9.22e18.
    return RunPlan{m_kind,
                   m_startDate,
                   durationMinutes(),
                   distanceKm(),
                   hrProfile(),
                   roundedInt(cadence()),
                   weightKg(),
                   supportsRoute(m_kind) ? m_routeMode : RouteMode::none,
                   trackConfig(),
                   m_pastedText,
                   resolvedPoints(),
                   std::isfinite(m_seed) ? static_cast<qint64>(std::round(std::clamp(m_seed, -9e18, 9e18))) : 0};
}

RunPlan GenerateModel::plan() const { return makePlan(); }

QString GenerateModel::paceWarning() const
{
    // The generator reports bad figures by throwing; the text is passed on as the warning, and an
    // empty string means there is none.
    try {
        Generator::validateFigures(makePlan());
    } catch (const GenerationError &error) {
        return error.errorDescription();
    }
    return {};
}

QVariantList GenerateModel::splits() const
{
    QVariantList rows;
    if (!m_preview)
        return rows;
    rows.reserve(m_preview->splits.size());
    for (const KilometreSplit &split : m_preview->splits)
        rows.append(QVariant::fromValue(PreviewSplit{split.index, split.paceSecondsPerKm()}));
    return rows;
}

// Returns 0 without a preview. Dividing the pace by the kind's effort factor turns it into a foot
// pace: with a factor of 0.5, a ride at 180 s/km would be looked up as 360 s/km.
int GenerateModel::steadyBpm() const
{
    if (!m_preview)
        return 0;
    // The pace of the same effort on foot: a ride's pace is not a running pace.
    return hrProfile().steadyBpm(m_preview->averagePaceSecondsPerKm() / effortSpeed(m_preview->kind, 1.0));
}

QList<RoutePoint> GenerateModel::trackSketchPoints() const
{
    // Drawn from the current fields, not the preview, so the sketch follows the sliders before
    // anything is generated.
    const RunPlan p = makePlan();
    const double distance = p.distanceMeters();
    return TrackShape(p.track, distance, p.seed).points(distance, sketchSpacingMeters);
}

double GenerateModel::trackLaps() const
{
    const RunPlan p = makePlan();
    // The result keeps its fraction: with a lap length of 400 m, 5000 m gives 12.5 laps.
    return p.distanceMeters() / TrackShape::lapLength(p.track.laneLengthMeters);
}

int GenerateModel::trackPointCount() const
{
    // Must use the same spacing as trackSketchPoints(), or the count would not describe the
    // sketch. It is worked out without building the points.
    return int(TrackShape::pointCount(makePlan().distanceMeters(), sketchSpacingMeters));
}

bool GenerateModel::healthAvailable() const
{
    const HealthWriter *writer = healthWriter();
    // False both when no health access is set and when its writer reports itself unavailable.
    return writer && writer->isAvailable();
}

QVariantList GenerateModel::kindOptions()
{
    QVariantList options;
    // The value entry is the raw text that setKind() parses back, so a view can hand it over
    // unchanged.
    for (ActivityKind kind : allActivityKinds)
        options.append(QVariantMap{{u"value"_s, rawValue(kind)},
                                   {u"title"_s, title(kind)},
                                   {u"subtitle"_s, subtitle(kind)},
                                   {u"symbol"_s, symbol(kind)},
                                   {u"supportsRoute"_s, supportsRoute(kind)},
                                   {u"countsSteps"_s, countsSteps(kind)},
                                   {u"showsPace"_s, showsPace(kind)}});
    return options;
}

QVariantList GenerateModel::routeModeOptions()
{
    QVariantList options;
    for (RouteMode mode : allRouteModes)
        options.append(QVariantMap{{u"value"_s, rawValue(mode)}, {u"title"_s, title(mode)}});
    return options;
}

QVariantList GenerateModel::exports() const
{
    QVariantList list;
    for (const ExportFile &file : m_exports)
        list.append(QVariant::fromValue(ExportRow{file.name, file.url, file.url.toLocalFile(), rawValue(file.format), file.byteCount}));
    return list;
}

// ---- operations ------------------------------------------------------------------------------

void GenerateModel::refreshPreview()
{
    // Generates on the calling thread. Success stores the result and clears the error; failure
    // clears the preview and stores the message, so an outdated preview never stays beside a new
    // error.
    try {
        RunResult result = Generator::generate(makePlan());
        setPreview(std::move(result));
        setPreviewError(std::nullopt);
    } catch (const GenerationError &error) {
        setPreview(std::nullopt);
        setPreviewError(error.errorDescription());
    }
}

// Leaves the preview error as it is. The next prepareExports() then generates from the current
// fields.
void GenerateModel::clearPreview() { setPreview(std::nullopt); }

void GenerateModel::shuffleSeed()
{
    // std::fmod keeps the sign of the dividend, as the seed rule wants.
    const double s = std::round(m_seed);
    // Steps to the next seed and wraps: 42 gives 43, 9998 gives 9999, and 9999 gives 1. A negative
    // seed moves towards zero, so -5 gives -4.
    setSeed(std::fmod(s, 9999.0) + 1);
    refreshPreview();
}

void GenerateModel::parsePastedCoordinates()
{
    // Stored before the status is chosen and the preview refreshed, because makePlan() reads the
    // stored points. A list over the limit is stored whole too, and the status then names the
    // limit.
    setParsedPoints(Generator::parseCoordinates(m_pastedText));
    const qsizetype n = m_parsedPoints.size();
    if (n > maxRoutePoints)
        setPasteStatus(GenerationError::routeTooLong(maxRoutePoints).errorDescription());
    else
        setPasteStatus(n >= 2 ? QCoreApplication::translate("GenerateModel", "解析到 %1 个点").arg(n) : QCoreApplication::translate("GenerateModel", "至少需要两个合法点"));
    refreshPreview();
}

void GenerateModel::applyRecording(const QUrl &file)
{
    // Only the newest request may apply its result. If file 1 finishes after file 2 was picked, it
    // carries 1 while the counter says 2, and it is dropped without recordingApplied().
    const quint64 generation = ++m_recordingGeneration;
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    // The worker gets only a copy of the path and never touches the model. A URL that isn't local
    // becomes an unreadable failure here, so it is reported the same way as a bad file.
    QtConcurrent::run([path] {
        return path.isEmpty() ? RecordingImport::Result(RouteImportFailure{RouteImportError::unreadable})
                              : RecordingImport::readFile(path);
    }).then(this, [this, generation](const RecordingImport::Result &read) {
        if (generation == m_recordingGeneration)
            emit recordingApplied(takeRecording(read));
    });
}

bool GenerateModel::takeRecording(const RecordingImport::Result &read)
{
    // A failed read changes only the summary and its flag; the plan fields keep their values.
    if (const auto *failure = std::get_if<RouteImportFailure>(&read)) {
        m_recordingSummary = RouteImport::message(*failure);
        m_recordingFailed = true;
        emit recordingSummaryChanged();
        return false;
    }
    const QDate day = m_startDate.toLocalTime().date();
    // The current plan is the base, and t.taken says which optional fields the recording supplied.
    // Cadence, heart rates and route are left alone unless listed there.
    const RecordingTemplate t = RecordingImport::apply(std::get<Recording>(read), makePlan(), day);
    const auto took = [&](TemplateField f) { return t.taken.contains(f); };
    // The kind first: its rule sets the route mode the route below may replace.
    setActivityKind(t.plan.kind);
    setStartDate(t.plan.startDate);
    setDurationMinutes(t.plan.durationMinutes);
    setDistanceKm(t.plan.distanceKm);
    if (took(TemplateField::cadence))
        setCadence(t.plan.cadence);
    if (took(TemplateField::restBpm))
        setRestBpm(t.plan.hrProfile.restBpm);
    if (took(TemplateField::maxBpm))
        setMaxBpm(t.plan.hrProfile.maxBpm);
    if (took(TemplateField::route)) {
        // Text, then mode, then parsing: parsing reads the text, and its preview refresh needs
        // paste mode to pick up the new points.
        setPastedText(RouteImport::coordinateText(t.plan.routePoints));
        setChosenRouteMode(RouteMode::paste);
        parsePastedCoordinates();
    }
    m_recordingSummary = RecordingImport::summary(t) + u' ' +
        QCoreApplication::translate("GenerateModel", "日期仍是「开始时间」里的那天，可以再改。");
    // Set together with the summary before the signal, so a view reading both sees one outcome.
    m_recordingFailed = false;
    emit recordingSummaryChanged();
    // The refresh inside setActivityKind() ran before date, duration and distance were set, so the
    // preview must be built again from the complete fields.
    refreshPreview();
    return true;
}

void GenerateModel::prepareExports()
{
    // A second call during an export does nothing and emits no exportsFinished() of its own.
    if (m_isExporting)
        return;
    setExportError(std::nullopt);
    RunResult result;
    // An existing preview is exported as it stands, even if fields have changed since; generating
    // is only for when there is none.
    if (m_preview) {
        result = *m_preview;
    } else {
        try {
            result = Generator::generate(makePlan());
        } catch (const GenerationError &error) {
            setExportError(error.errorDescription());
            emit exportsFinished();
            return;
        }
    }
    // The files are written on the thread pool; the model only changes here, on its own thread.
    struct Outcome {
        QList<ExportFile> files;
        std::optional<QString> error;
    };
    setIsExporting(true);
    // Result and directory are captured by value, so the worker reads nothing from the model while
    // its fields may be changing.
    QtConcurrent::run([result = std::move(result), directory = m_exportDirectory]() {
        Outcome outcome;
        for (ExportFormat format : allExportFormats) {
            if (!Exporters::carries(result, format))
                continue;  // no route, no GPX
            try {
                outcome.files.append(Exporters::write(result, format, directory));
            } catch (const ExportRefusedError &error) {
                // Only this format cannot hold the result (a FIT date): the others are still written.
                outcome.error = QCoreApplication::translate("GenerateModel", "写导出文件失败：%1").arg(error.errorDescription());
            } catch (const ExportWriteError &error) {
                // A write failure ends the export with an empty list, even if earlier formats
                // succeeded. Their files are not deleted here, only left out.
                outcome.files.clear();
                outcome.error = QCoreApplication::translate("GenerateModel", "写导出文件失败：%1").arg(error.errorDescription());
                break;
            }
        }
        return outcome;
    }).then(this, [this](const Outcome &outcome) {
        // Files and error are stored before the busy flag drops and exportsFinished() goes out, so
        // listeners find the final outcome.
        setExports(outcome.files);
        setExportError(outcome.error);
        setIsExporting(false);
        emit exportsFinished();
    });
}

void GenerateModel::write()
{
    AppSettings *settings = this->settings();
    QuotaStore *quota = this->quota();
    // The busy exit is silent and keeps the running write's texts. The other early exits below
    // emit writeFinished(), so a caller can wait for it.
    if (m_isWriting)
        return;
    setStatusText(std::nullopt);
    setErrorText(std::nullopt);
    // Ends without an error text, unlike a missing history or health access.
    if (!settings || !quota) {
        emit writeFinished();
        return;
    }

    const HealthWriter *writer = healthWriter();
    if (!m_history || !writer) {
        qCritical("GenerateModel: write() needs its history and health (or healthWriter) set");
        setErrorText(missingStoreText());
        emit writeFinished();
        return;
    }
    const WorkoutRecorder recorder(*quota, *m_history, *writer, m_clock);
    // Checked before validating and generating, so a spent daily limit costs no work and leaves
    // the preview untouched.
    if (!recorder.canRecordOne()) {
        setErrorText(WorkoutRecorder::dailyLimitMessage(quota->used()));
        emit writeFinished();
        return;
    }

    // One snapshot serves validation, generation and the route switch below, so all three agree on
    // the same values.
    const RunPlan plan = makePlan();
    try {
        Generator::validate(plan);
    } catch (const GenerationError &error) {
        setErrorText(error.errorDescription());
        emit writeFinished();
        return;
    }

    // From here on, each way out has to clear this flag, or later calls would return at the busy
    // check.
    setIsWriting(true);
    RunResult result;
    try {
        result = Generator::generate(plan);
    } catch (const GenerationError &error) {
        setErrorText(error.errorDescription());
        setIsWriting(false);
        emit writeFinished();
        return;
    }
    // Shows the very result that is about to be recorded, so screen and health store match.
    setPreview(result);

    // The route is written only if the setting is on and the kind supports one. The switches are
    // read once, so changing them during the write has no effect on it.
    const HealthWriteOptions options{settings->writeHeartRate(), settings->writeSteps(),
                                     settings->writeRoute() && supportsRoute(plan.kind)};
    // Shared because the continuation outlives this function and needs its own copy to release the
    // hold.
    auto keepAlive = std::make_shared<TaskKeepAlive>(this);
    keepAlive->hold();
    recorder.write(result, options, this).then(this, [this, keepAlive](const WorkoutRecorder::Outcome &outcome) {
        if (outcome.written)
            setStatusText(WorkoutRecorder::statusText(outcome.report));
        // A history entry that could not be kept is said once, by the history store's own error
        // line under the button, not a second time here.
        if (!outcome.written)
            setErrorText(outcome.errorText);
        // The texts are already set and the flag is cleared before writeFinished(), so a listener
        // can start the next write. The hold goes last, once the listeners are done with the
        // model.
        setIsWriting(false);
        emit writeFinished();
        keepAlive->release();
    });
}

}  // namespace paceloom
