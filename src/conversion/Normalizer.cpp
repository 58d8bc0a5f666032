/*
 * Measures audio levels with ffmpeg and writes gain-corrected copies of MP3 and FLAC files.
 * Parsers read the peak from volumedetect's text, or the integrated loudness and true peak from
 * the ebur128 summary. normalizeFile measures a file, derives the gain by mode and writes through
 * a part file beside the target. Normalizer::normalize_audiofileClick queues one normalizeFile job
 * per ticked row on OrderedJobs and handles each outcome in its callback: tag carry-over, log
 * line, unticking and the title hook. When all jobs are done, log.txt in the output folder is
 * replaced by the new lines, or removed when there are none.
 */
#include "conversion/Normalizer.h"

#include "base/BatchSettings.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// maxDb is cleared first, so every false return leaves it 0. For "max_volume: -3.5 dB" the text
// between the key and " dB" is " -3.5", which is trimmed and read as -3.5.
bool ExtractMaxVolumeDb(const QString& s, double& maxDb) {
    maxDb = 0;
    static const QString key = QStringLiteral("max_volume:");
    const int at = s.indexOf(key);
    if (at < 0)
        return false;
    const int from = at + key.size();
    const int end = s.indexOf(QStringLiteral(" dB"), from);
    if (end < 0)
        return false;
    bool ok = false;
    // toDouble of QString always reads "." whatever the locale.
    const double v = s.mid(from, end - from).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    maxDb = v;
    return true;
}

// FormatDb(2.2, 2) gives "2.20dB" and FormatDb(-1, 2) gives "-1.00dB"; this is the form the volume
// filter takes.
QString FormatDb(double valueDb, int digits) {
    return QString::number(valueDb, 'f', digits) + QStringLiteral("dB");
}

namespace {

// The amount the peak measurement lowers the level by, in dB; normalizeFile adds it back to the
// reading.
constexpr int kMeasureHeadroomDb = 12;

// The number after label in the part of s that follows section.
bool numberAfter(const QString& s, const QString& section, const QString& label, double& value) {
    // lastIndexOf finds the final heading, so the label is looked for only after the last summary.
    const int sec = s.lastIndexOf(section);
    if (sec < 0)
        return false;
    // The pattern matches numbers such as "-23.4" or "12", and "inf" with or without a minus.
    // Every match ending in "inf" is stored as minus infinity.
    static const QRegularExpression num(QStringLiteral("^\\s*(-?(?:\\d+(?:\\.\\d*)?|inf))"));
    const int at = s.indexOf(label, sec + section.size());
    if (at < 0)
        return false;
    // The pattern is anchored and only the next 40 characters are tried, so the number must follow
    // the label with nothing but whitespace between.
    const auto m = num.match(s.mid(at + label.size(), 40));
    if (!m.hasMatch())
        return false;
    const QString t = m.captured(1);
    if (t.endsWith(QLatin1String("inf"))) {
        value = -INFINITY;
        return true;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

} // namespace

// An integrated loudness of minus infinity makes the read fail; a true peak of minus infinity is
// accepted.
bool ExtractLoudness(const QString& s, LoudnessReading& reading) {
    // ffmpeg prints the summary last; the per-block lines before it carry "I:" too.
    return numberAfter(s, QStringLiteral("Integrated loudness:"), QStringLiteral("I:"),
                       reading.integratedLufs) &&
           std::isfinite(reading.integratedLufs) &&
           numberAfter(s, QStringLiteral("True peak:"), QStringLiteral("Peak:"),
                       reading.truePeakDb);
}

// Only mode and loudness target come from the settings; targetPeakDb and truePeakLimitDb keep
// their defaults.
NormalizeSettings NormalizeSettings::read(int outputRate) {
    NormalizeSettings s;
    s.mode = batchsettings::readNormalizeMode() == batchsettings::NormalizeMode::R128 ? R128 : Peak;
    s.targetLufs = batchsettings::readLoudnessTarget();
    s.outputRate = outputRate;
    s.ffmpeg = prgffmpeg;
    return s;
}

// -nostats keeps progress lines out of the text the parsers read, and "-f null -" decodes without
// writing a file. In peak mode the filter reads "volume=-12dB,volumedetect".
QStringList measureArguments(const QString& source, NormalizeSettings::Mode mode) {
    QStringList a = {QStringLiteral("-hide_banner"), QStringLiteral("-nostats")};
    a << ffmpegInput(source);
    if (mode == NormalizeSettings::R128)
        a << QStringLiteral("-af") << QStringLiteral("ebur128=peak=true");
    else
        // volumedetect counts 16-bit samples, so a decoded peak above full scale would read
        // as 0 dB: the level is lowered first and the headroom added back to the reading.
        a << QStringLiteral("-af")
          << QStringLiteral("volume=-%1dB,volumedetect").arg(kMeasureHeadroomDb);
    a << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return a;
}

// The gain goes in as, for example, "volume=-3.25dB", and -map_metadata 0 copies the source's
// tags. FLAC output keeps the source's rate; MP3 output is resampled to outputRate and encoded at
// 320k.
QStringList gainArguments(const QString& source, double gainDb, const QString& destination,
                          int outputRate) {
    const QString filter = QStringLiteral("volume=") + FormatDb(gainDb, 2);
    QStringList a = {QStringLiteral("-y")};
    a << ffmpegInput(source) << QStringLiteral("-af") << filter << QStringLiteral("-map_metadata")
      << QStringLiteral("0");
    if (QFileInfo(destination).suffix().toLower() == QLatin1String("flac"))
        a << QStringLiteral("-c:a") << QStringLiteral("flac")
          << QStringLiteral("-compression_level") << QStringLiteral("8");
    else
        a << QStringLiteral("-ar") << QString::number(outputRate) << QStringLiteral("-c:a")
          << QStringLiteral("libmp3lame") << QStringLiteral("-b:a") << QStringLiteral("320k");
    a << destination;
    return a;
}

bool isNormalizable(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("mp3") || ext == QLatin1String("flac");
}

// Done and NotNormalizable reach the default branch and give an empty string. Every other reason
// is wrapped as "  (text)" so it can follow the file name in the log.
QString normalizeReasonText(NormalizeOutcome::Reason reason, NormalizeSettings::Mode mode) {
    Tx id;
    switch (reason) {
    case NormalizeOutcome::MeasureNotStarted:
        id = Tx::NormalizeMeasureNotStarted;
        break;
    case NormalizeOutcome::LevelNotFound:
        id = mode == NormalizeSettings::R128 ? Tx::NormalizeLoudnessNotFound
                                             : Tx::NormalizePeakNotFound;
        break;
    case NormalizeOutcome::NoCorrection:
        id = Tx::NormalizeNoCorrection;
        break;
    case NormalizeOutcome::ConvertFailed:
        id = Tx::NormalizeConvertFailed;
        break;
    case NormalizeOutcome::NoOutput:
        id = Tx::NormalizeNoOutput;
        break;
    case NormalizeOutcome::SourceIsTarget:
        id = Tx::NormalizeSourceIsTarget;
        break;
    default:
        return QString();
    }
    return QStringLiteral("  (") + tx(id) + QLatin1Char(')');
}

NormalizeOutcome normalizeFile(const QString& source, const QString& outputFolder,
                               const NormalizeSettings& settings) {
    NormalizeOutcome out;
    out.source = source;
    if (!isNormalizable(source)) {
        out.reason = NormalizeOutcome::NotNormalizable;
        return out;
    }
    // fail returns a copy of out with the reason set; fields set before the failure, such as
    // gainDb, stay in it.
    const auto fail = [&out](NormalizeOutcome::Reason r) {
        out.reason = r;
        return out;
    };

    const ToolRun measured = runTool(settings.ffmpeg, measureArguments(source, settings.mode));
    if (!measured.ok())
        return fail(NormalizeOutcome::MeasureNotStarted);
    const QString text = QString::fromLocal8Bit(measured.output);
    // Worked R128 case: target -16 LUFS, reading -20 LUFS, true peak -2 dBTP. The loudness asks
    // for +4 dB, but the -1 dBTP ceiling allows only +1 dB, so the gain is +1 dB.
    if (settings.mode == NormalizeSettings::R128) {
        LoudnessReading r;
        // Silence measures at the gate (-70 LUFS); no gain makes it reach a target.
        if (!ExtractLoudness(text, r) || r.integratedLufs <= -70.0)
            return fail(NormalizeOutcome::LevelNotFound);
        // A linear gain keeps the sound as it is; the true-peak ceiling can hold it short of
        // the target on very dynamic material.
        out.gainDb = std::min(settings.targetLufs - r.integratedLufs,
                              settings.truePeakLimitDb - r.truePeakDb);
        // The filter takes two decimals: what rounds to nothing changes nothing.
        if (std::abs(out.gainDb) < 0.005)
            return fail(NormalizeOutcome::NoCorrection);
    } else {
        double peak = 0;
        if (!ExtractMaxVolumeDb(text, peak))
            return fail(NormalizeOutcome::LevelNotFound);
        // Worked peak case: volumedetect reads -14 dB after the 12 dB cut, so the file peaks at -2
        // dB. With a target of -1 dB the gain is +1 dB.
        peak += kMeasureHeadroomDb;
        out.gainDb = settings.targetPeakDb - peak;
        if (std::abs(out.gainDb) < 0.000001)
            return fail(NormalizeOutcome::NoCorrection);
    }

    // The destination keeps the source's file name and extension, so gainArguments chooses FLAC or
    // MP3 by the source's type.
    const QString dest = withTrailingSlash(outputFolder) + QFileInfo(source).fileName();
    const QFileInfo destInfo(dest);
    // Comparing canonical paths catches the same file reached through a different spelling. The
    // check applies only when the destination already exists.
    if (destInfo.exists() && destInfo.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return fail(NormalizeOutcome::SourceIsTarget);
    QDir().mkpath(outputFolder);
    // ffmpeg writes under a hidden name; only a complete file replaces an earlier result.
    const QString part = partPathBeside(dest);
    const ToolRun written =
        runTool(settings.ffmpeg, gainArguments(source, out.gainDb, part, settings.outputRate));
    if (!written.ok()) {
        // A non-empty part file means ffmpeg began writing before it failed (ConvertFailed); an
        // empty or absent one counts as NoOutput.
        const bool wroteSomething = QFileInfo(part).size() > 0;
        QFile::remove(part);
        return fail(wroteSomething ? NormalizeOutcome::ConvertFailed : NormalizeOutcome::NoOutput);
    }
    if (!finishPart(part, dest))
        return fail(NormalizeOutcome::NoOutput);
    out.target = dest;
    out.reason = NormalizeOutcome::Done;
    return out;
}

// Returns false only while a run is going. Otherwise the call does not return until every queued
// job has been waited for, and then returns true.
bool Normalizer::normalize_audiofileClick(ConvertRows& rows) {
    if (running_)
        return false;
    // An empty outputFolder falls back to ClearedSoundDir; the log and the final message use the
    // same folder.
    const QString folder =
        withTrailingSlash(outputFolder.isEmpty() ? ClearedSoundDir : outputFolder);
    convert_abbrechen_ = false;
    running_ = true;
    log_.clear();
    if (ui.runningChanged)
        ui.runningChanged(true);

    // Each job captures this copy by value, together with the folder.
    const NormalizeSettings s = settings;
    {
        // A NotNormalizable outcome only reaches titleDone and stays ticked, without a log line.
        // Any other outcome is unticked. On success it gets tag carry-over when tagTransfer is
        // set; otherwise its reason is logged.
        OrderedJobs<NormalizeOutcome> batch(jobs, [&](NormalizeOutcome& o) {
            const QString name = QFileInfo(o.source).fileName();
            if (o.reason == NormalizeOutcome::NotNormalizable) {
                if (ui.titleDone)
                    ui.titleDone(o);
                return;
            }
            if (o.ok() && tagTransfer)
                o.tags = tagTransfer(o.source, o.target);
            else if (!o.ok())
                log_ << name + normalizeReasonText(o.reason, s.mode);
            rows.setChecked(o.row, false);
            if (ui.titleDone)
                ui.titleDone(o);
        });
        for (int row = 0; row < rows.count(); ++row) {
            if (!rows.checked(row))
                continue;
            // The cancel flag is checked after a slot frees, so cancelling stops new rows only.
            // Jobs already started are still waited for by waitAll and reach the callback.
            batch.waitForSlot();
            if (convert_abbrechen_)
                break;
            if (ui.titleStarted)
                ui.titleStarted(row);
            keepEventsAlive();
            const QString source = rows.folder(row) + rows.name(row);
            // A skipped row is handed to the batch without a job, so it takes the same path to the
            // callback.
            if (!isNormalizable(source)) {
                NormalizeOutcome skipped;
                skipped.row = row;
                skipped.source = source;
                skipped.reason = NormalizeOutcome::NotNormalizable;
                batch.add(skipped);
                continue;
            }
            batch.start([row, source, folder, s] {
                NormalizeOutcome o = normalizeFile(source, folder, s);
                o.row = row;
                return o;
            });
        }
        // The closing brace destroys the batch before running_ is cleared.
        batch.waitAll();
    }

    running_ = false;
    if (ui.runningChanged)
        ui.runningChanged(false);
    // The log is rebuilt on every run and replaces the previous one.
    const QString logFile = folder + QStringLiteral("log.txt");
    // The old log is removed before the new one is written, so a run with no failures leaves no
    // log.txt.
    QFile::remove(logFile);
    if (!log_.isEmpty()) {
        QDir().mkpath(folder);
        QString error;
        // A failed write is reported only when an inform hook is set.
        if (!safeWriteFile(logFile, (log_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                           &error) &&
            ui.inform)
            ui.inform(error);
    }
    if (ui.finished)
        ui.finished(finalMessage());
    return true;
}

QString Normalizer::finalMessage() const {
    const QString folder =
        withTrailingSlash(outputFolder.isEmpty() ? ClearedSoundDir : outputFolder);
    return txLines(Tx::NormalizeDone).arg(folder, folder + QStringLiteral("log.txt"));
}
