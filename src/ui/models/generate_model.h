// SPDX-License-Identifier: GPL-3.0-or-later
// The Generate tab's state: the parameters of one workout, its preview, the export files and the
// write into the health store. All fields change on the main thread.
#pragma once

#include "export/exporters.h"
#include "health_access.h"
#include "health/health_writer.h"
#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"
#include "generate_preview.h"
#include "synthesis/format.h"
#include "synthesis/models.h"
#include "workout_fields_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QUrl>

#include "records/recording_import.h"
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace paceloom {


// One written export file as the export card lists it.
struct ExportRow {
    Q_GADGET
    QML_VALUE_TYPE(exportRow)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QUrl url MEMBER url)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString format MEMBER format)
    Q_PROPERTY(qint64 byteCount MEMBER byteCount)

public:
    QString name;
    QUrl url;
    QString path;
    QString format;
    qint64 byteCount = 0;
};

class GenerateModel : public WorkoutFieldsModel {
    Q_OBJECT
    QML_ELEMENT

    // Enumerations travel to QML as their raw values ("outdoor_run", "track").
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QDateTime startDate READ startDate WRITE setStartDate NOTIFY startDateChanged)
    Q_PROPERTY(QString routeMode READ routeMode WRITE setRouteMode NOTIFY routeModeChanged)
    Q_PROPERTY(double trackLaneMeters READ trackLaneMeters WRITE setTrackLaneMeters NOTIFY trackLaneMetersChanged)
    Q_PROPERTY(double seed READ seed WRITE setSeed NOTIFY seedChanged)
    Q_PROPERTY(double trackHeading READ trackHeading WRITE setTrackHeading NOTIFY trackHeadingChanged)
    Q_PROPERTY(QString trackLatitudeText READ trackLatitudeText WRITE setTrackLatitudeText NOTIFY trackLatitudeTextChanged)
    Q_PROPERTY(QString trackLongitudeText READ trackLongitudeText WRITE setTrackLongitudeText NOTIFY trackLongitudeTextChanged)
    Q_PROPERTY(QString pastedText READ pastedText WRITE setPastedText NOTIFY pastedTextChanged)
    Q_PROPERTY(int parsedPointCount READ parsedPointCount NOTIFY parsedPointsChanged)
    Q_PROPERTY(QString pasteStatus READ pasteStatus NOTIFY pasteStatusChanged)
    // Empty text when no saved route is chosen.
    Q_PROPERTY(QString selectedRouteID READ selectedRouteID WRITE setSelectedRouteID NOTIFY selectedRouteIDChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    // The preview's figures (valid false when there is none), computed once per preview.
    Q_PROPERTY(paceloom::PreviewFigures preview READ preview NOTIFY previewChanged)
    // PreviewSplit values, every split in order (the screen lists the first six).
    Q_PROPERTY(QVariantList splits READ splits NOTIFY previewChanged)
    // The plots: bpm per sample (heartRateStepSeconds apart) and pace per split.
    Q_PROPERTY(QList<qreal> heartRateSeries READ heartRateSeries NOTIFY previewChanged)
    Q_PROPERTY(qreal heartRateStepSeconds READ heartRateStepSeconds NOTIFY previewChanged)
    Q_PROPERTY(QList<qreal> splitPaces READ splitPaces NOTIFY previewChanged)
    Q_PROPERTY(int fastestSplit READ fastestSplit NOTIFY previewChanged)
    Q_PROPERTY(int slowestSplit READ slowestSplit NOTIFY previewChanged)
    // The steady heart rate of the current profile at the preview's pace; 0 without a preview.
    Q_PROPERTY(int steadyBpm READ steadyBpm NOTIFY steadyBpmChanged)
    Q_PROPERTY(QString previewError READ previewError NOTIFY previewErrorChanged)
    // ExportRow values, one per written file in format order.
    Q_PROPERTY(QVariantList exports READ exports NOTIFY exportsChanged)
    // The files are being written on the thread pool.
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportErrorChanged)
    Q_PROPERTY(bool isWriting READ isWriting NOTIFY isWritingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // Empty when the plan passes validation.
    Q_PROPERTY(QString paceWarning READ paceWarning NOTIFY planTextsChanged)
    // The plan as the timing card and the laps row read it.
    Q_PROPERTY(double planDistanceMeters READ planDistanceMeters NOTIFY planChanged)
    Q_PROPERTY(double planAveragePaceSecondsPerKm READ planAveragePaceSecondsPerKm NOTIFY planChanged)
    Q_PROPERTY(double planSpeedKmh READ planSpeedKmh NOTIFY planChanged)
    Q_PROPERTY(QString hrSummary READ hrSummary NOTIFY planTextsChanged)
    // The track editor's sketch: the track shape of the current fields at 5-metre spacing, as a
    // QList<RoutePoint> (built when first read after a change).
    Q_PROPERTY(QVariant trackSketch READ trackSketch NOTIFY planChanged)
    // The track card's figures: laps of the lane the track is laid out with, and the sketch's points.
    Q_PROPERTY(double trackLaps READ trackLaps NOTIFY planChanged)
    Q_PROPERTY(int trackPointCount READ trackPointCount NOTIFY planChanged)
    Q_PROPERTY(bool healthAvailable READ healthAvailable NOTIFY healthChanged)
    // What the last "从记录导入…" took from its file and what the file did not carry, or why the
    // file could not be taken (then recordingFailed).
    Q_PROPERTY(QString recordingSummary READ recordingSummary NOTIFY recordingSummaryChanged)
    Q_PROPERTY(bool recordingFailed READ recordingFailed NOTIFY recordingSummaryChanged)
    // {value, title, subtitle, symbol, supportsRoute, countsSteps, showsPace} per activity kind and
    // {value, title} per route mode, titled in the interface language.
    Q_PROPERTY(QVariantList kindOptions READ kindOptions NOTIFY languageChanged)
    Q_PROPERTY(QVariantList routeModeOptions READ routeModeOptions NOTIFY languageChanged)

    // Dependencies, set by whoever creates the model; there is no fallback to shared instances.
    Q_PROPERTY(paceloom::HistoryStore *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(paceloom::RouteLibrary *routes READ routes WRITE setRoutes NOTIFY routesChanged)
    Q_PROPERTY(paceloom::HealthAccess *health READ health WRITE setHealth NOTIFY healthChanged)

public:
    explicit GenerateModel(QObject *parent = nullptr);
    ~GenerateModel() override;

    ActivityKind activityKind() const { return m_kind; }
    // Runs the kind-change rule on every assignment, also of the same kind.
    void setActivityKind(ActivityKind kind);
    QString kind() const { return rawValue(m_kind); }
    void setKind(const QString &raw);

    QDateTime startDate() const { return m_startDate; }
    void setStartDate(const QDateTime &date);
    RouteMode chosenRouteMode() const { return m_routeMode; }
    void setChosenRouteMode(RouteMode mode);
    QString routeMode() const { return rawValue(m_routeMode); }
    void setRouteMode(const QString &raw);
    double trackLaneMeters() const { return m_trackLaneMeters; }
    void setTrackLaneMeters(double value);
    double seed() const { return m_seed; }
    void setSeed(double value);
    double trackHeading() const { return m_trackHeading; }
    void setTrackHeading(double value);
    QString trackLatitudeText() const { return m_trackLatitudeText; }
    void setTrackLatitudeText(const QString &text);
    QString trackLongitudeText() const { return m_trackLongitudeText; }
    void setTrackLongitudeText(const QString &text);
    QString pastedText() const { return m_pastedText; }
    void setPastedText(const QString &text);
    const QList<RoutePoint> &parsedPoints() const { return m_parsedPoints; }
    int parsedPointCount() const { return int(m_parsedPoints.size()); }
    QString pasteStatus() const { return m_pasteStatus; }
    std::optional<QUuid> selectedRouteUuid() const { return m_selectedRouteID; }
    void setSelectedRouteUuid(std::optional<QUuid> id);
    QString selectedRouteID() const;
    void setSelectedRouteID(const QString &text);

    const std::optional<RunResult> &previewResult() const { return m_preview; }
    bool hasPreview() const { return m_preview.has_value(); }
    PreviewFigures preview() const { return m_figures; }
    QVariantList splits() const;
    QList<qreal> heartRateSeries() const { return m_plots.heartRates; }
    qreal heartRateStepSeconds() const { return m_plots.heartRateStepSeconds; }
    QList<qreal> splitPaces() const { return m_plots.splitPaces; }
    int fastestSplit() const { return m_plots.fastestSplit; }
    int slowestSplit() const { return m_plots.slowestSplit; }
    int steadyBpm() const;
    QString previewError() const { return m_previewError.value_or(QString()); }
    const QList<ExportFile> &exportFiles() const { return m_exports; }
    QVariantList exports() const;
    QString exportError() const { return m_exportError.value_or(QString()); }
    bool isWriting() const { return m_isWriting; }
    bool isExporting() const { return m_isExporting; }
    QString statusText() const { return m_statusText.value_or(QString()); }
    QString errorText() const { return m_errorText.value_or(QString()); }

    // Derived on every read.
    TrackConfig trackConfig() const;
    RunPlan plan() const;
    // Why the plan would be refused, or empty.
    QString paceWarning() const;
    double planDistanceMeters() const { return makePlan().distanceMeters(); }
    double trackLaps() const;
    int trackPointCount() const;
    double planAveragePaceSecondsPerKm() const { return makePlan().averagePaceSecondsPerKm(); }
    double planSpeedKmh() const { return makePlan().speedKmh(); }
    QString hrSummary() const { return Format::hrSummary(hrProfile()); }
    // The sketch's points for the current fields.
    QList<RoutePoint> trackSketchPoints() const;
    QVariant trackSketch() const { return QVariant::fromValue(trackSketchPoints()); }
    bool healthAvailable() const;
    static QVariantList kindOptions();
    static QVariantList routeModeOptions();

    HistoryStore *history() const { return m_history.data(); }
    void setHistory(HistoryStore *store);
    RouteLibrary *routes() const { return m_routes.data(); }
    void setRoutes(RouteLibrary *library);
    HealthAccess *health() const { return m_health.data(); }
    void setHealth(HealthAccess *health);
    // The health access's writer; null when none is set.
    const HealthWriter *healthWriter() const;
    // for unit testing: the clock of the write.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // for unit testing: where export files go (default: the temporary directory).
    void setExportDirectory(const QString &directory) { m_exportDirectory = directory; }

    Q_INVOKABLE void refreshPreview();
    Q_INVOKABLE void clearPreview();
    Q_INVOKABLE void shuffleSeed();
    Q_INVOKABLE void parsePastedCoordinates();
    // A recorded workout (FIT, TCX, or GPX with times) as the template: its kind, duration,
    // distance, cadence, start time of day (on the start field's day), heart-rate rest and
    // maximum when the file has them, and its route as pasted coordinates. The file is read on
    // the thread pool (a long GPX takes a third of a second); recordingApplied tells the outcome,
    // and when the file gives no recording the reason is in recordingSummary and nothing changed.
    Q_INVOKABLE void applyRecording(const QUrl &file);
    // Writes the files on the thread pool and returns at once; exports or exportError change
    // when they are on disk, then exportsFinished() is emitted. Ignored while one is running.
    Q_INVOKABLE void prepareExports();
    // Starts the write and returns at once; the outcome lands in statusText or errorText.
    // writeFinished() is emitted when it has ended (also when it stopped early).
    Q_INVOKABLE void write();

    QString recordingSummary() const { return m_recordingSummary; }
    bool recordingFailed() const { return m_recordingFailed; }

signals:
    void recordingSummaryChanged();
    void recordingApplied(bool taken);
    void kindChanged();
    void startDateChanged();
    void routeModeChanged();
    void trackLaneMetersChanged();
    void seedChanged();
    void trackHeadingChanged();
    void trackLatitudeTextChanged();
    void trackLongitudeTextChanged();
    void pastedTextChanged();
    void parsedPointsChanged();
    void pasteStatusChanged();
    void selectedRouteIDChanged();
    void previewChanged();
    void previewErrorChanged();
    void exportsChanged();
    void exportErrorChanged();
    void isWritingChanged();
    void isExportingChanged();
    void exportsFinished();
    void steadyBpmChanged();
    void statusTextChanged();
    void errorTextChanged();
    void historyChanged();
    void routesChanged();
    void healthChanged();
    void writeFinished();

private:
    // What a read recording makes of the fields (on this model's thread); whether it was one.
    bool takeRecording(const RecordingImport::Result &read);
    QList<RoutePoint> resolvedPoints() const;
    RunPlan makePlan() const;
    void setPreview(std::optional<RunResult> preview);
    void setPreviewError(std::optional<QString> error);
    void setExports(QList<ExportFile> exports);
    void setExportError(std::optional<QString> error);
    void setIsWriting(bool writing);
    void setIsExporting(bool exporting);
    void setStatusText(std::optional<QString> text);
    void setErrorText(std::optional<QString> text);
    void setParsedPoints(QList<RoutePoint> points);
    void setPasteStatus(const QString &status);
    QDateTime now() const { return m_clock(); }

    ActivityKind m_kind = ActivityKind::outdoorRun;
    QDateTime m_startDate;
    RouteMode m_routeMode = RouteMode::track;
    double m_trackLaneMeters = standardTrack.laneLengthMeters;
    double m_seed = standardSeed;
    double m_trackHeading = standardTrack.headingDegrees;
    QString m_trackLatitudeText = QString::number(standardTrack.centerLatitude, 'g', QLocale::FloatingPointShortest);
    QString m_trackLongitudeText = QString::number(standardTrack.centerLongitude, 'g', QLocale::FloatingPointShortest);
    QString m_pastedText;
    QList<RoutePoint> m_parsedPoints;
    QString m_pasteStatus;
    std::optional<QUuid> m_selectedRouteID;
    std::optional<RunResult> m_preview;
    PreviewFigures m_figures;
    PreviewPlots m_plots;
    std::optional<QString> m_previewError;
    QList<ExportFile> m_exports;
    std::optional<QString> m_exportError;
    bool m_isWriting = false;
    bool m_isExporting = false;
    std::optional<QString> m_statusText;
    std::optional<QString> m_errorText;

    QPointer<HistoryStore> m_history;
    QPointer<RouteLibrary> m_routes;
    QPointer<HealthAccess> m_health;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
    QString m_exportDirectory;
    QString m_recordingSummary;
    bool m_recordingFailed = false;
    quint64 m_recordingGeneration = 0;  // only the last file asked for is taken
};

}  // namespace paceloom
