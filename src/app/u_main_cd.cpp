// Audio CDs in the main window: one entry per drive at the top of the "Datei" menu, the
// track list with titles that arrive from MusicBrainz or CDDB while the list already shows
// "Track01 - Track01", discs followed by a timer that asks the drives beside the window,
// playing tracks through the audio layer, and ripping the ticked tracks on a worker thread.
#include "app/u_main.h"
#include "audio/bass.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "cd/CdDisc.h"
#include "cd/CdTrackDecoder.h"
#include "cd/DiscTitles.h"
#include "cd/Ripper.h"
#include "cd/TitleLookup.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "tags/u_TagPanel.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// What the scan beside the window found in one drive.
struct DriveState {
    QString device;
    cd::CdToc toc;
    cd::DriveInfo info;
    QString fingerprint;
    cd::DiscTitles titles;
    // nextLookup only picks drives where this is false; it is reset whenever a new fingerprint is
    // stored.
    bool titlesFor = false; // titles belong to the disc with this fingerprint
};

// Parented to the window, so it is destroyed with it; it owns the drive scan, the title lookups
// and the rip of the listed disc.
class MainCd : public QObject {
public:
    // Window functions the class calls instead of reaching into the window for button state,
    // selection and the running text.
    struct WindowHooks {
        std::function<void()> disableButtons, enableButtons;
        std::function<void(int)> selectAndCentre;
        std::function<void(const QString&)> runningText;
    };

    MainCd(TForm1* w, WindowHooks hooks) : QObject(w), w_(w), hooks_(std::move(hooks)) {
        cd::installCdPlayback();
        // CD tracks for the player are opened through the audio library's CD stream from the UTF-8
        // form of the track path, with no flags.
        w_->player()->openCdTrack = [](const QString& trackFile) -> HSTREAM {
            const QByteArray name = trackFile.toUtf8();
            return BASS_CD_StreamCreateFile(name.constData(), 0);
        };
        // One entry per device, empty until the first scan fills it.
        for (const QString& d : cd::cdDevices())
            drives_.append(DriveState{d, {}, {}, {}, {}, false});
        buildMenu();
        connect(&lookup_, &cd::TitleLookup::finished, this, &MainCd::titlesArrived);
        connect(&poll_, &QTimer::timeout, this, &MainCd::scan);
        // Without drives no polling happens; otherwise the first scan is queued with a zero delay
        // so it runs once control is back in the event loop, and then every 3000 ms.
        if (!drives_.isEmpty()) {
            poll_.start(3000);
            QTimer::singleShot(0, this, &MainCd::scan);
        }
        auto* cdMenu = w_->findChild<QMenu*>(QStringLiteral("AudioCD_konvertieren"));
        // The first four entries of the convert menu map, in order, to WAV, MP3, OGG and FLAC; any
        // further entries get no handler.
        const cd::AudioFormat formats[] = {cd::AudioFormat::Wav, cd::AudioFormat::Mp3,
                                           cd::AudioFormat::Ogg, cd::AudioFormat::Flac};
        const QList<QAction*> entries = cdMenu ? cdMenu->actions() : QList<QAction*>();
        for (int i = 0; i < entries.size() && i < 4; ++i)
            connect(entries[i], &QAction::triggered, this,
                    [this, f = formats[i]] { SetAudioFormat(f); });
        // Stop only reaches the ripper while a rip is running.
        if (auto* stop = w_->findChild<QToolButton*>(QStringLiteral("spdbtn_stop")))
            connect(stop, &QToolButton::clicked, this, [this] {
                if (ripper_)
                    ripper_->cancel();
            });
    }

    // Both threads are waited for before the members go. The rip thread holds a raw pointer to
    // ripper_, which is only destroyed after this body has run.
    ~MainCd() override {
        // Closing during a rip: the current track's file is dropped, nothing half is left.
        if (ripper_)
            ripper_->abort();
        if (ripThread_)
            ripThread_->wait();
        if (scanThread_)
            scanThread_->wait();
    }

private:
    // Drive entries are inserted before the menu's first action, so they appear at the top in
    // device order.
    void buildMenu() {
        auto* datei = w_->findChild<QMenu*>(QStringLiteral("Wiedergabe1"));
        if (!datei)
            return;
        QAction* before = datei->actions().value(0);
        for (int i = 0; i < drives_.size(); ++i) {
            auto* a = new QAction(datei);
            a->setObjectName(QStringLiteral("audiocd%1").arg(i + 1));
            // The first caption is built with zero tracks and no titles or drive info, until a
            // scan reports the disc.
            a->setText(caption(i, cd::driveLabel(0, {}, {})));
            connect(a, &QAction::triggered, this, [this, i] { audioCDclick(i); });
            datei->insertAction(before, a);
            entries_ << a;
        }
    }

    QString caption(int i, const QString& label) const {
        return drives_[i].device + QStringLiteral(": ") + label;
    }

    // The label gets the full track count only when the disc has at least one audio track, and
    // otherwise 0.
    void aktualizeAudioCDMenu() {
        for (int i = 0; i < drives_.size(); ++i) {
            const DriveState& d = drives_[i];
            entries_[i]->setText(caption(
                i, cd::driveLabel(d.toc.audioTrackCount() > 0 ? int(d.toc.tracks.size()) : 0,
                                  d.titles.record, d.info)));
        }
    }

    // Drives can take seconds to answer (a disc spinning up): they are asked on a thread.
    void scan() {
        // A scan is skipped while the previous one or a rip is still busy; the timer simply tries
        // again 3000 ms later.
        if (scanThread_ || ripThread_)
            return;
        QStringList devices;
        for (const DriveState& d : drives_)
            devices << d.device;
        // Shared between worker and slot: the worker only appends, and the slot only reads after
        // the thread has finished, so they never touch it at the same time.
        auto results = std::make_shared<QList<DriveState>>();
        scanThread_ = QThread::create([devices, results] {
            for (const QString& device : devices) {
                DriveState s;
                s.device = device;
                s.toc = cd::readToc(device);
                s.info = cd::driveInfo(device);
                s.fingerprint = cd::discFingerprint(s.toc);
                results->append(s);
            }
        });
        // This runs in the object's thread once the worker is done. scanThread_ is cleared first,
        // so the next timer tick may start a new scan.
        connect(scanThread_, &QThread::finished, this, [this, results] {
            scanThread_->deleteLater();
            scanThread_ = nullptr;
            scanned(*results);
        });
        scanThread_->start();
    }

    void scanned(const QList<DriveState>& found) {
        bool changed = false;
        for (int i = 0; i < found.size() && i < drives_.size(); ++i) {
            DriveState& d = drives_[i];
            // A drive counts as changed when the fingerprint differs or the stored table's open
            // flag is unset.
            const bool newDisc = found[i].fingerprint != d.fingerprint || !d.toc.open;
            // Drive info is refreshed on every scan, but the menu text is only rebuilt when some
            // disc changed.
            d.info = found[i].info;
            if (!newDisc)
                continue;
            changed = true;
            // Read before the stored table is replaced: it tells whether this drive's disc is the
            // one shown in the list.
            const bool wasListed = AudioCD && i == curdrive;
            d.toc = found[i].toc;
            d.fingerprint = found[i].fingerprint;
            d.titles = {};
            d.titlesFor = false;
            // Only the listed disc's drive touches the playlist; other volumes leave it alone.
            if (wasListed && !ripThread_)
                discLeft(i);
        }
        if (changed)
            aktualizeAudioCDMenu();
        // Called after every scan, so a drive that still lacks titles gets its turn once the
        // running lookup ends.
        nextLookup();
    }

    // One lookup at a time, for the drives whose disc has no titles yet.
    void nextLookup() {
        // The single lookup object serves all drives. For example, with drives 0 and 1 both
        // lacking titles, drive 0 goes first and drive 1 follows when titlesArrived calls back
        // here.
        if (lookup_.isRunning())
            return;
        for (int i = 0; i < drives_.size(); ++i) {
            DriveState& d = drives_[i];
            if (!d.titlesFor && d.toc.audioTrackCount() > 0) {
                lookupDrive_ = i;
                // Remembered so that titles for a disc that was swapped during the lookup can be
                // recognised and dropped.
                lookupFingerprint_ = d.fingerprint;
                w_->statusPanel(2)->setText(tx(Tx::CdLookingUpTitles));
                lookup_.start(d.toc, cd::readLookupSettings());
                return;
            }
        }
    }

    void titlesArrived(const cd::DiscTitles& titles) {
        w_->statusPanel(2)->clear();
        // Titles are stored only if the drive still holds the same disc. Otherwise they are
        // discarded, titlesFor stays false, and the new disc is looked up next.
        if (lookupDrive_ >= 0 && lookupDrive_ < drives_.size() &&
            drives_[lookupDrive_].fingerprint == lookupFingerprint_) {
            DriveState& d = drives_[lookupDrive_];
            d.titles = titles;
            d.titlesFor = true;
            aktualizeAudioCDMenu();
            // Row names change only for the listed drive, and never during a rip.
            if (AudioCD && curdrive == lookupDrive_ && !ripThread_)
                renameRows(d);
        }
        lookupDrive_ = -1;
        nextLookup();
    }

    // The player is stopped first, then every open CD stream handle is freed and zeroed, so no
    // handle is freed twice.
    void freeStreams() {
        w_->player()->stop();
        for (DWORD& s : CDstream) {
            if (s)
                BASS_StreamFree(s);
            s = 0;
        }
    }

    // Ignored during a rip. AudioCD is cleared here and only set again by UpdateTrackList once the
    // disc has audio rows.
    void audioCDclick(int drive) {
        if (ripThread_)
            return;
        w_->playlist()->clear();
        freeStreams();
        AudioCD = false;
        curdrive = drive;
        UpdateTrackList();
        w_->tagPanel()->setEnabled(false);
    }

    void UpdateTrackList() {
        DriveState& d = drives_[curdrive];
        // The list reads the drive now: the scan may be older than the disc.
        d.toc = cd::readToc(d.device);
        // A different disc means its titles are dropped, so a fresh lookup is started for it.
        if (cd::discFingerprint(d.toc) != d.fingerprint) {
            d.fingerprint = cd::discFingerprint(d.toc);
            d.titles = {};
            d.titlesFor = false;
        }
        w_->playlist()->clear();
        const QString root = cd::driveRoot(d.device);
        // Without a disc the tray is ejected after the message, and the list stays empty.
        if (!d.toc.hasDisc) {
            AudioCD = false;
            QMessageBox::information(w_, tx(Tx::CdDriveTitle), tx(Tx::CdNoDiscInDrive) + root);
            cd::ejectTray(d.device);
            return;
        }
        QList<PlaylistRow> rows;
        // Data tracks get no row. The caption carries the track number as text, which later serves
        // as the track number for renaming, ripping and unticking.
        for (const cd::TrackRow& r : cd::trackRows(d.toc, d.titles.record))
            if (!r.data)
                rows.append(PlaylistRow{QString::number(r.number), r.label, r.root});
        if (rows.isEmpty()) {
            AudioCD = false;
            QMessageBox::information(w_, QString(), tx(Tx::CdNoAudioCd));
            return;
        }
        // The first row is selected, and a title lookup starts if this disc has none yet.
        AudioCD = true;
        w_->playlist()->append(rows);
        hooks_.selectAndCentre(0);
        nextLookup();
    }

    // Titles that arrived while the list showed "Track01 - Track01": rows keep their ticks.
    void renameRows(const DriveState& d) {
        const QList<cd::TrackRow> rows = cd::trackRows(d.toc, d.titles.record);
        PlaylistModel* m = w_->playlist();
        // Only rows whose name still looks like a track label are renamed. For example, a row with
        // caption "3" gets the label at index 2, and captions outside 1..size are skipped.
        for (int i = 0; i < m->count(); ++i) {
            const int number = m->row(i).caption.toInt();
            if (number >= 1 && number <= rows.size() && cd::isTrackRowLabel(m->row(i).name))
                m->setName(i, rows[number - 1].label);
        }
    }

    // A disc taken out of the listed drive: its rows go, unless its track is playing.
    void discLeft(int drive) {
        // While that drive's stream is playing, the list is left as it is.
        if (CDstream[drive] && BASS_ChannelIsActive(CDstream[drive]) == BASS_ACTIVE_PLAYING)
            return;
        freeStreams();
        ClearTrackLists();
        AudioCD = false;
        w_->tagPanel()->setEnabled(true);
    }

    // Indices are gathered from the last row to the first, so the list handed over is descending.
    // Rows whose names are not track labels are kept.
    void ClearTrackLists() {
        PlaylistModel* m = w_->playlist();
        QList<int> rows;
        for (int i = m->count() - 1; i >= 0; --i)
            if (cd::isTrackRowLabel(m->row(i).name))
                rows << i;
        m->removeRowsAt(rows);
    }

    // WAV rips skip the cover questions; every other format asks for one.
    void SetAudioFormat(cd::AudioFormat f) { Rippen(f, f != cd::AudioFormat::Wav); }

    void Rippen(cd::AudioFormat format, bool pictureZeigen) {
        // Needs a listed audio disc on a valid drive and no rip already running.
        if (ripThread_ || !AudioCD || curdrive < 0 || curdrive >= drives_.size())
            return;
        const DriveState& d = drives_[curdrive];
        PlaylistModel* m = w_->playlist();
        const QList<int> ticked = m->checkedRows();
        if (ticked.isEmpty()) {
            QMessageBox::information(w_, QString(), tx(Tx::NothingSelected));
            return;
        }
        // Buttons stay disabled from here on; they return when the user declines the start
        // question or when ripFinished runs.
        hooks_.disableButtons();
        std::optional<TagPicture> cover;
        if (pictureZeigen)
            cover = askForCover();
        if (QMessageBox::question(w_, QString(), tx(Tx::CdStartQuestion)) != QMessageBox::Yes) {
            hooks_.enableButtons();
            return;
        }
        QList<int> wanted;
        for (int row : ticked)
            wanted << m->row(row).caption.toInt();
        auto request =
            std::make_shared<cd::RipRequest>(cd::ripRequestFor(d.toc, d.titles, format, wanted));
        request->baseFolder = ConvertDirectory;
        request->cover = cover;
        // Row labels as the list shows them now, and what the user typed into the tag panel.
        const bool prefill =
            iniInt(SettingsKeys::kSettings, SettingsKeys::kInsertId3AudioCd, 0) == 1;
        const PanelFields typed = w_->tagPanel()->fieldsForRip();
        // With prefill on, each item gets every tag field that was typed in and is not blank;
        // blank fields add nothing.
        for (cd::RipItem& item : request->items) {
            if (!prefill)
                continue;
            for (auto [key, value] : {std::pair{"artist", typed.artist},
                                      {"albumartist", typed.albumArtist},
                                      {"comment", typed.comment},
                                      {"composer", typed.composer},
                                      {"copyright", typed.copyright}})
                if (!value.trimmed().isEmpty())
                    item.tags.insert(QLatin1String(key), value);
        }
        // The first ticked row is selected again once the rip ends.
        startRip(request, ticked.first());
    }

    // First asks for a file of the user's own if the setting allows it. If that yields no cover
    // and the disc has a release id, it offers a download. A failure is shown as a message, and
    // the rip continues without a cover.
    std::optional<TagPicture> askForCover() {
        using namespace SettingsKeys;
        const bool askPicture = iniInt(kSettings, kInsertPicAudioCd, 0) == 1;
        const bool prefill = iniInt(kSettings, kInsertId3AudioCd, 0) == 1;
        std::optional<TagPicture> cover;
        if (askPicture && QMessageBox::question(w_, tx(Tx::CdCoverQuestionTitle),
                                                tx(Tx::CdCoverQuestion)) == QMessageBox::Yes) {
            const QString file = QFileDialog::getOpenFileName(
                w_, QString(), iniString(kSettings, kLoadCoverDir, QString()),
                tx(Tx::CdCoverFilter));
            if (!file.isEmpty()) {
                // The cover folder is remembered for the next dialog.
                setIniString(kSettings, kLoadCoverDir, QFileInfo(file).absolutePath());
                TagPicture p;
                QString error;
                if (cd::loadCover(file, &p, &error))
                    cover = p;
                else
                    QMessageBox::information(w_, QString(), error);
            }
        }
        const DriveState& disc = drives_[curdrive];
        if (!cover && !disc.titles.releaseId.isEmpty() &&
            QMessageBox::question(w_, tx(Tx::CdCoverQuestionTitle), tx(Tx::CdFetchCoverQuestion)) ==
                QMessageBox::Yes) {
            TagPicture p;
            QString error;
            if (cd::fetchFrontCover(cd::readLookupSettings(), disc.titles.releaseId, &p.data,
                                    &p.mime, &error))
                cover = p;
            else
                QMessageBox::information(w_, QString(), error);
        }
        // With prefill on, album, year and genre are put into the tag panel before Rippen reads
        // the panel's fields.
        if (prefill) {
            const DriveState& d = drives_[curdrive];
            const cd::AlbumData a = cd::albumData(d.titles.record);
            w_->tagPanel()->showCdTrack(QString(), a.album, a.year, a.genre, 0);
            w_->tagPanel()->setEnabled(true);
        }
        return cover;
    }

    // The playing stream is freed and the converting flag set, so batch commands and scans keep
    // away from the drive while it is read.
    void startRip(const std::shared_ptr<cd::RipRequest>& request, int firstRow) {
        freeStreams();
        w_->player()->converting = true;
        w_->tagPanel()->setEnabled(false);
        ripper_ = std::make_unique<cd::Ripper>();
        results_.clear();
        // Callbacks from the worker are posted to this object's thread and only go on if the
        // object still exists.
        QPointer<MainCd> self(this);
        cd::Ripper* ripper = ripper_.get();
        // The raw ripper pointer stays valid because ripper_ is only reset in ripFinished, after
        // the thread has finished, or after the destructor's wait.
        ripThread_ = QThread::create([request, ripper, self] {
            ripper->run(
                *request,
                [self](const cd::RipResult& r) {
                    QMetaObject::invokeMethod(self, [self, r] {
                        if (self)
                            self->trackDone(r);
                    });
                },
                [self](int track, int percent) {
                    QMetaObject::invokeMethod(self, [self, track, percent] {
                        if (self)
                            self->trackProgress(track, percent);
                    });
                });
        });
        // One running text per track. For example, track 7 gives "Track07" with the target path:
        // convert directory plus file title plus the format's extension.
        ripTexts_.clear();
        for (const cd::RipItem& item : request->items)
            ripTexts_.insert(
                item.track,
                tx(Tx::CdConverting)
                    .arg(QStringLiteral("Track%1").arg(item.track, 2, 10, QLatin1Char('0')),
                         ConvertDirectory + item.fileTitle + cd::formatExtension(request->format)));
        // Reset to 0 so that the first progress report of the rip always sets the running text.
        shownTrack_ = 0;
        connect(ripThread_, &QThread::finished, this, [this, firstRow] { ripFinished(firstRow); });
        ripThread_->start();
    }

    // Status panel 2 shows the percentage; the running title names the track being read.
    void trackProgress(int track, int percent) {
        // The running text only changes when a new track starts; the percentage, for example
        // "42%", is updated on every report.
        if (track != shownTrack_) {
            shownTrack_ = track;
            hooks_.runningText(ripTexts_.value(track));
        }
        w_->statusPanel(2)->setText(QStringLiteral("%1%").arg(percent));
    }

    // Finished tracks are unticked, so after a cancel the tracks not yet done remain ticked.
    void trackDone(const cd::RipResult& r) {
        results_ << r;
        PlaylistModel* m = w_->playlist();
        for (int i = 0; i < m->count(); ++i)
            if (m->row(i).caption.toInt() == r.track)
                m->setChecked(i, false);
    }

    // The ripper's outcome is read before it is reset, since nothing else keeps it.
    void ripFinished(int firstRow) {
        ripThread_->deleteLater();
        ripThread_ = nullptr;
        const bool cancelled = ripper_->wasCancelled();
        const QString folderError = ripper_->folderError();
        const QList<int> unreadable = ripper_->unreadableTracks();
        ripper_.reset();
        w_->statusPanel(2)->clear();
        w_->player()->converting = false;
        hooks_.enableButtons();
        hooks_.selectAndCentre(firstRow);
        QString text;
        // After a folder error the tray stays closed and the list is kept.
        if (!folderError.isEmpty()) {
            text = folderError;
        } else {
            text = tx(cancelled ? Tx::ProcessCanceled : Tx::ProcessDone);
            // Every track that could not be read is named here, by number, at the end.
            if (!unreadable.isEmpty()) {
                QStringList numbers;
                for (int n : unreadable)
                    numbers << QString::number(n);
                text += QStringLiteral("\n\n") +
                        tx(Tx::CdUnreadableSummary).arg(numbers.join(QStringLiteral(", ")));
            }
            // Errors of tracks already named among the unreadable ones are left out, so no track
            // is reported twice.
            for (const cd::RipResult& r : results_)
                if (!r.error.isEmpty() && !unreadable.contains(r.track))
                    text += QStringLiteral("\n") + r.error;
            // After a rip that finished, including a cancelled one, the disc is ejected and the
            // list cleared.
            const DriveState& d = drives_[curdrive];
            cd::ejectTray(d.device);
            w_->playlist()->clear();
            AudioCD = false;
        }
        QMessageBox::information(w_, QString(), text);
    }

    TForm1* w_;
    WindowHooks hooks_;
    QList<DriveState> drives_;
    QList<QAction*> entries_;
    QTimer poll_;
    QThread* scanThread_ = nullptr;
    cd::TitleLookup lookup_;
    int lookupDrive_ = -1;
    QString lookupFingerprint_;
    std::unique_ptr<cd::Ripper> ripper_;
    QThread* ripThread_ = nullptr;
    QList<cd::RipResult> results_;
    QMap<int, QString> ripTexts_;
    int shownTrack_ = 0;
};

} // namespace

void TForm1::wireCd() {
    MainCd::WindowHooks hooks;
    hooks.disableButtons = [this] { disable_Buttons(); };
    hooks.enableButtons = [this] { enable_Buttons(); };
    hooks.selectAndCentre = [this](int row) { selectAndCentre(row); };
    hooks.runningText = [this](const QString& text) { ShowLauftext(text, true); };
    // The window parents the object, so no pointer is kept here.
    new MainCd(this, std::move(hooks));
}
