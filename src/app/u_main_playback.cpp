// The transport in the main window: buttons, position bar, volume and mute, the two
// timers, the status bar panels, the track number and the playback options.
#include "app/u_main.h"
#include "app/u_main_adapters.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "playback/ScrollingText.h"
#include "playback/StreamOpen.h"
#include "playback/u_mpris.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "playlist/PositionStore.h"
#include "playlist/u_PlaylistView.h"
#include "tags/TagFields.h"
#include "tags/u_TagPanel.h"
#include "widgets/u_startform.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

QAction* entry(QObject* root, const char* name) {
    return root->findChild<QAction*>(QString::fromUtf8(name));
}

// Stop and play/pause from the keyboard's media keys.
class MediaKeyFilter : public QObject {
public:
    // The player is not owned; the filter's Qt parent owns the filter.
    MediaKeyFilter(QObject* parent, PlayControl* player) : QObject(parent), player_(player) {}

protected:
    // Consumes only media-key presses, returning true so the list or search field never sees them;
    // every other event passes on.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_MediaStop) {
                player_->stop();
                return true;
            }
            if (key == Qt::Key_MediaTogglePlayPause || key == Qt::Key_MediaPlay ||
                key == Qt::Key_MediaPause) {
                player_->playPause();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    PlayControl* player_;
};

// Status panel 2: the bit rate as the title's own header gives it; tags is what was read
// of the file (empty when it has no tag format).
QString statusBitrate(const QString& path, const TagFieldSet& tags) {
    // Compares on the lower-cased suffix with a leading dot, so "Song.OGG" is handled as ".ogg".
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String(".ogg")) {
        // The nominal bit rate of the identification header, bits per second.
        QFile f(path);
        // A file that cannot be opened or is too short to reach byte 48 yields an empty panel.
        if (!f.open(QIODevice::ReadOnly) || !f.seek(48))
            return QString();
        const QByteArray b = f.read(4);
        if (b.size() != 4)
            return QString();
        // The four bytes read at byte 48 are joined little-endian, e.g. 00 F4 01 00 gives 128000
        // bits per second, which becomes 128 kbps after division by 1000 and rounding.
        const quint32 bps = quint32(quint8(b[0])) | quint32(quint8(b[1])) << 8 |
                            quint32(quint8(b[2])) << 16 | quint32(quint8(b[3])) << 24;
        return bitrateText(ext, int(std::lround(bps / 1000.0)), false);
    }
    // No tag format, or an .opus file, leaves the panel empty; other files use the bit rate and
    // VBR flag read from their tags.
    if (tags.format.isEmpty() || ext == QLatin1String(".opus"))
        return QString();
    return bitrateText(ext, tags.bitrateKbps, tags.vbr);
}

} // namespace

void TForm1::createPlayer() {
    player_ = std::make_unique<PlayControl>(titleList_.get());
    // Every message of the playback code goes through this sink as a modal box; it takes the
    // window as parent only when the window is visible, otherwise it has none.
    setMessageSink([this](const QString& text, const QString& title, MessageIcon icon) {
        QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical
                                                   : QMessageBox::Information,
                        title, text, QMessageBox::Ok, isVisible() ? this : nullptr);
        box.exec();
    });
}

void TForm1::wireTransport() {
    connect(spdBtn_Play, &QToolButton::clicked, this, [this] {
        player_->play();
        ListView->setFocus();
    });
    // Pause is connected straight to the player and does not move the focus; play, stop, previous
    // and next hand the focus back to the list.
    connect(spdbtn_pause, &QToolButton::clicked, player_.get(), &PlayControl::pause);
    connect(spdbtn_stop, &QToolButton::clicked, this, [this] {
        player_->stop();
        ListView->setFocus();
    });
    connect(findChild<QToolButton*>(QStringLiteral("spdbtn_previous")), &QToolButton::clicked, this,
            [this] {
                player_->previous();
                ListView->setFocus();
            });
    connect(findChild<QToolButton*>(QStringLiteral("spdbtn_next")), &QToolButton::clicked, this,
            [this] {
                player_->next();
                ListView->setFocus();
            });
    connect(entry(this, "Play1"), &QAction::triggered, player_.get(), &PlayControl::play);
    connect(entry(this, "Pause1"), &QAction::triggered, player_.get(), &PlayControl::pause);

    // Runs at each title start: the row's caption goes to the track label, the tags are read once,
    // and the song range, Timer1's interval and the store-position button are updated.
    connect(player_.get(), &PlayControl::titleStarted, this,
            [this](int row, const QString& path, int length) {
                TrackLabel->setText(model_->row(row).caption);
                // One read of the tags serves the status bar and the desktop's player.
                TagFieldSet tags;
                // A failed read resets tags to empty, so statusBitrate and the desktop player get
                // blank fields, not half-filled ones; on an audio CD nothing is read and the
                // bit-rate panel is left as it was.
                if (!AudioCD && !readTagFieldSet(path, &tags, nullptr))
                    tags = TagFieldSet();
                if (!AudioCD)
                    statusPanels_[2]->setText(statusBitrate(path, tags));
                if (mpris_) {
                    mpris_->setTrackInfo(path, tags.fields.value(QStringLiteral("title")),
                                         tags.fields.value(QStringLiteral("artist")),
                                         tags.fields.value(QStringLiteral("album")), length);
                }
                setSongRange(length);
                // Timer1 ticks every 19 milliseconds once a title plays.
                Timer1->setInterval(19);
                if (auto* b = findChild<QToolButton*>(QStringLiteral("btn_Position_merken")))
                    b->setEnabled(true);
            });
    connect(player_.get(), &PlayControl::lengthChanged, this, &TForm1::setSongRange);
    connect(player_.get(), &PlayControl::positionChanged, this, [this](int s, const QString& text) {
        // While the user holds the slider, position updates do not move it, so the drag is not
        // overwritten.
        if (!SBar_SongPos->isSliderDown())
            SBar_SongPos->setValue(s);
        // While recording the panel shows the recording's elapsed time.
        if (!isRecording())
            statusPanels_[0]->setText(text);
    });
    connect(player_.get(), &PlayControl::statusChanged, this,
            [this](int panel, const QString& text) {
                // A non-empty panel-3 text shows as a bold red wildcard pattern, e.g. " mp3 "
                // becomes "*.mp3"; an empty one and every other panel get the text unchanged.
                if (panel == 3 && !text.trimmed().isEmpty())
                    statusPanels_[3]->setText(
                        QStringLiteral("<b style='color:red'>*.%1</b>").arg(text.trimmed()));
                else
                    statusPanels_[panel]->setText(text);
            });
    connect(player_.get(), &PlayControl::levelsChanged, this, [this](int l, int r) {
        // While recording the gauges show what is being recorded.
        if (L_Kanal->isVisible() && !isRecording()) {
            // Levels are capped at 32767 before they reach the gauges.
            L_Kanal->setValue(qMin(l, 32767));
            R_kanal->setValue(qMin(r, 32767));
        }
    });
    // On stop the bar returns to 0 and storing a position is refused by disabling its button until
    // the next title starts.
    connect(player_.get(), &PlayControl::stopped, this, [this] {
        SBar_SongPos->setValue(0);
        if (auto* b = findChild<QToolButton*>(QStringLiteral("btn_Position_merken")))
            b->setEnabled(false);
        ListView->setFocus();
    });

    // Seeking happens when the drag ends, so the timer and the user never fight.
    connect(SBar_SongPos, &QSlider::sliderPressed, this, [this] { player_->setSliding(true); });
    connect(SBar_SongPos, &QSlider::sliderReleased, this, [this] {
        player_->setSliding(false);
        player_->seekTo(SBar_SongPos->value());
        ListView->setFocus();
    });
    connect(SBar_SongPos, &QSlider::actionTriggered, this, [this](int action) {
        // Page steps change the slider's value only after this signal, so the seek is posted to
        // the event loop to read the stepped value.
        if (action == QAbstractSlider::SliderPageStepAdd ||
            action == QAbstractSlider::SliderPageStepSub)
            QTimer::singleShot(0, this, [this] { player_->seekTo(SBar_SongPos->value()); });
    });
    connect(slVolumeOut, &QSlider::valueChanged, this,
            [this](int v) { player_->setVolume(v, slVolumeOut->maximum()); });
    auto* mute = findChild<QToolButton*>(QStringLiteral("btn_speakerOnOff"));
    // Flips mute in the player and then sets the speaker icon from the player's state, not from
    // the click.
    connect(mute, &QToolButton::clicked, this, [this, mute] {
        player_->setMuted(!player_->muted());
        mute->setIcon(style()->standardIcon(player_->muted() ? QStyle::SP_MediaVolumeMuted
                                                             : QStyle::SP_MediaVolume));
    });

    TrackLabel->installEventFilter(new ClickFilter(this, [this] { TrackLabelClick(); }));
    statusBar()->installEventFilter(new ClickFilter(this, [this] { StatusBarClick(); }));

    // The names are string literals, so capturing the pointer in each lambda remains valid for the
    // program's life.
    for (const char* name : {"nachListe1", "Zufaellig1", "nuraktuelleZeile1"})
        connect(entry(this, name), &QAction::triggered, this,
                [this, name] { setPlaybackOption(name); });
    connect(entry(this, "wiederholen1"), &QAction::toggled, this, [this](bool on) {
        player_->options.playloop = on;
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kPlayLoop, on ? 1 : 0);
    });
    // The player starts with whatever check states the four option entries already hold.
    player_->options.nachListe = entry(this, "nachListe1")->isChecked();
    player_->options.zufall = entry(this, "Zufaellig1")->isChecked();
    player_->options.onlyThisLine = entry(this, "nuraktuelleZeile1")->isChecked();
    player_->options.playloop = entry(this, "wiederholen1")->isChecked();

    // Media keys while the list or the search field has the focus.
    auto* keys = new MediaKeyFilter(this, player_.get());
    ListView->installEventFilter(keys);
    edTitelsuche->installEventFilter(keys);

    // mpris_ stays null when registration fails, and every use of it checks for that.
    mprisHost_ = std::make_unique<QObject>();
    MprisRoot* root = nullptr;
    MprisPlayer* mpris = nullptr;
    if (registerMpris(mprisHost_.get(), player_.get(), QString(), &root, &mpris)) {
        mpris_ = mpris;
        root->onRaise = [this] {
            showNormal();
            raise();
            activateWindow();
        };
        root->onQuit = [this] { ac_beenden(); };
        mpris->onNext = [this] { player_->next(); };
        mpris->onPrevious = [this] { player_->previous(); };
    }

    positions_ = std::make_unique<PositionStore>();
    // The position database is the file vaskelo.db in iniPath.
    positions_->createVaskeloTables(iniPath + QStringLiteral("vaskelo.db"));
    connect(findChild<QToolButton*>(QStringLiteral("btn_Position_merken")), &QToolButton::clicked,
            this, &TForm1::Position_merken);
    connect(findChild<QToolButton*>(QStringLiteral("btn_fromPosition")), &QToolButton::clicked,
            this, &TForm1::btn_fromPositionClick);
    // Disabled until titleStarted enables it; stopped disables it again.
    findChild<QToolButton*>(QStringLiteral("btn_Position_merken"))->setEnabled(false);

    timerEntries_.removeRow = entry(this, "Zeileentfernen1");
    timerEntries_.cdConvert = entry(this, "AudioCD_konvertieren");
    timerEntries_.convertTicked = entry(this, "wavmp3konvertieren1");
    timerEntries_.mergeMp3 = entry(this, "mergeMp3");
    // Missing entries are skipped; the ones found are disabled by Timer2Timer while a conversion
    // runs.
    for (const char* name :
         {"SoundReset1", "Extras1", "WiedergabeOptionen1", "Copyrights1", "Wiedergabe1", "Hilfe2"})
        if (QAction* a = entry(this, name))
            timerEntries_.lockedWhileBusy << a;
    // Ticks change only with the list; the housekeeping timer asks again only then.
    const auto listChanged = [this] { tickedKnown_ = false; };
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, listChanged);
    connect(model_.get(), &QAbstractItemModel::rowsInserted, this, listChanged);
    connect(model_.get(), &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(model_.get(), &QAbstractItemModel::rowsMoved, this, listChanged);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, listChanged);
    connect(model_.get(), &QAbstractItemModel::layoutChanged, this, listChanged);

    lauftext_ = std::make_unique<ScrollingText>();
    // These three widgets route their events through TForm1::eventFilter, which paints the text
    // line and handles clicks on both sliders.
    PB_Textanzeige->installEventFilter(this);
    SBar_SongPos->installEventFilter(this);
    slVolumeOut->installEventFilter(this);

    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    // Both timers start here, after every object their handlers use has been created.
    Timer1->start();
    Timer2->start();
}

void TForm1::setPlaybackOption(const char* name) {
    // The three options exclude each other; all may be off.
    QAction* chosen = entry(this, name);
    // Only when the chosen entry has just been checked are the other two cleared; unchecking it
    // changes nothing else, so all three may end up off.
    for (const char* other : {"nachListe1", "Zufaellig1", "nuraktuelleZeile1"})
        if (entry(this, other) != chosen && chosen->isChecked())
            entry(this, other)->setChecked(false);
    player_->options.nachListe = entry(this, "nachListe1")->isChecked();
    player_->options.zufall = entry(this, "Zufaellig1")->isChecked();
    player_->options.onlyThisLine = entry(this, "nuraktuelleZeile1")->isChecked();
    // The three options are stored as 0 or 1 from their bools.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kRepeatAfterList, player_->options.nachListe);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kRepeatOnlyThisLine,
              player_->options.onlyThisLine);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kRepeatRandom, player_->options.zufall);
}

void TForm1::Timer1Timer() {
    // Nothing happens while the start form is visible or a conversion runs; otherwise the
    // remove-row entry is enabled only for a non-empty list, then the player and spectrum advance.
    if (startform_ && startform_->isVisible())
        return;
    if (player_->converting)
        return;
    timerEntries_.removeRow->setEnabled(model_->count() > 0);
    player_->tick();
    spectrumTick();
}

// Caches the model's answer; the model's change signals clear tickedKnown_, so anyChecked runs
// again only after the list has changed.
bool TForm1::anyRowTicked() {
    if (!tickedKnown_) {
        anyTicked_ = model_->anyChecked();
        tickedKnown_ = true;
    }
    return anyTicked_;
}

void TForm1::Timer2Timer() {
    // Done before the start-form check so the insert entry follows the search state even while the
    // start form is up.
    inAktuellePlaylisteEinfgen->setVisible(editor_->DoSearchForTitle);
    if (startform_ && startform_->isVisible())
        return;
    const bool busy = player_->converting;
    const bool cd = AudioCD;
    const bool ticked = anyRowTicked();
    if (QAction* a = timerEntries_.cdConvert) {
        // The CD conversion menu is shown and enabled only with a CD and no conversion running.
        a->setVisible(cd && !busy);
        a->setEnabled(cd && !busy);
    }
    if (QAction* a = timerEntries_.convertTicked) {
        // Converting or merging ticked rows needs no CD, no running conversion and at least one
        // ticked row; the visibility of the conversion menu changes only while the window is
        // visible.
        a->setEnabled(!cd && !busy && ticked);
        if (isVisible())
            a->setVisible(!cd);
    }
    if (QAction* a = timerEntries_.mergeMp3)
        a->setEnabled(!cd && !busy && ticked);
    for (QAction* a : std::as_const(timerEntries_.lockedWhileBusy))
        a->setEnabled(!busy);
    // A title line that stands still is not painted again.
    if (lauftext_->step(lauftextWidth_, PB_Textanzeige->width()))
        PB_Textanzeige->update();
}

void TForm1::ShowLauftext(const QString& text, bool /*force*/) {
    // The pixel width of the text is kept for each step and for painting; the room given is the
    // control panel's width less 2.
    lauftextWidth_ = PB_Textanzeige->fontMetrics().horizontalAdvance(text);
    lauftext_->setText(text, lauftextWidth_, Pnl_Steuerelemente->width() - 2);
    PB_Textanzeige->update();
}

bool TForm1::eventFilter(QObject* o, QEvent* e) {
    // A left click on the position bar or the volume slider jumps to the clicked spot.
    if (e->type() == QEvent::MouseButtonPress && (o == SBar_SongPos || o == slVolumeOut)) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* slider = static_cast<QSlider*>(o);
        const int x = int(me->position().x());
        if (me->button() == Qt::LeftButton && o == SBar_SongPos && slider->width() > 32) {
            // Maps the click into the groove, 16 pixels in on each side; e.g. width 234, maximum
            // 300 and x 116 give (100 × 300) / 200 = 150, then the player seeks there. Clicks left
            // of the groove give a negative value, which the slider clamps to 0.
            slider->setValue((x - 16) * slider->maximum() / (slider->width() - 34));
            player_->seekTo(slider->value());
        } else if (me->button() == Qt::LeftButton && o == slVolumeOut && slider->width() > 34) {
            slider->setMaximum(100);
            // The same mapping on a 0..100 scale; e.g. width 134 and x 66 give 100 × 50 / 100 =
            // 50.
            slider->setValue(100 * (x - 16) / (slider->width() - 34));
        }
    }
    // Draws the scrolling text at the offset ScrollingText gives and returns true so the widget
    // does no painting of its own; with blank text the event passes on.
    if (o == PB_Textanzeige && e->type() == QEvent::Paint && lauftext_ &&
        !lauftext_->text().trimmed().isEmpty()) {
        QPainter p(PB_Textanzeige);
        p.drawText(lauftext_->x(lauftextWidth_, PB_Textanzeige->width()),
                   PB_Textanzeige->fontMetrics().ascent() + 2, lauftext_->text());
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TForm1::setSongRange(int seconds) {
    SBar_SongPos->setRange(0, seconds);
    // The page step is a tenth of the length, e.g. 245 seconds give 24; titles under 10 seconds
    // keep the previous step.
    if (seconds / 10 >= 1 && seconds / 10 <= 32767)
        SBar_SongPos->setPageStep(seconds / 10);
}

void TForm1::Position_merken() {
    if (!positions_ || model_->isEmpty())
        return;
    // With no current channel the position passed on is 0.
    const HSTREAM ch = currentChannel();
    ::Position_merken(*positions_, *model_, AudioCD, player_->converting,
                      ch ? int64_t(BASS_ChannelGetPosition(ch, BASS_POS_BYTE)) : 0);
}

void TForm1::btn_fromPositionClick() {
    const auto stored = positionForSelected(*positions_, *model_, AudioCD, player_->converting);
    // Playback starts only when a position is stored for the selected row; the stored value is a
    // byte position compared with the channel's byte length.
    if (stored && player_->f_PlayTitel()) {
        const HSTREAM ch = currentChannel();
        // A position past the estimated end waits for the measured length.
        if (QWORD(*stored) >= BASS_ChannelGetLength(ch, BASS_POS_BYTE))
            audio::settleLength(ch);
        // Seeks only when seekToStored accepts the stored position against the length now
        // measured.
        if (seekToStored(*stored, int64_t(BASS_ChannelGetLength(ch, BASS_POS_BYTE))))
            player_->seekToPosition(QWORD(*stored));
    }
    ListView->setFocus();
}

void TForm1::TrackLabelClick() {
    ListView->setFocus();
    bool ok = false;
    // The label holds the 1-based number of the current title; anything that is not a number from
    // 1 to the row count is ignored, e.g. "7" selects row 6.
    const int n = TrackLabel->text().toInt(&ok);
    if (ok && n >= 1 && n <= model_->count())
        selectAndCentre(n - 1);
}

void TForm1::StatusBarClick() {
    // Leaves search mode: every list-menu entry is shown again and the insert entry is hidden.
    editor_->DoSearchForTitle = false;
    for (QAction* a : listMenu_->actions())
        a->setVisible(true);
    inAktuellePlaylisteEinfgen->setVisible(false);
    if (player_->converting)
        return;
    const QString current = statusPanels_[4]->text().trimmed();
    // Reloads the playlist named in panel 4 unless the panel shows the no-playlist state; nothing
    // loads during a conversion.
    if (!PlaylistStore::isNoPlaylist(current)) {
        store_->loadLastPlaylist = true;
        store_->ListeLaden(current);
    }
    ListView->setFocus();
    // Reselects the row of the track number once the list is loaded.
    TrackLabelClick();
}

void TForm1::enable_Buttons() {
    // Undoes disable_Buttons, which leaves pause enabled throughout a conversion.
    for (QWidget* w :
         std::initializer_list<QWidget*>{spdBtn_Play, spdbtn_pause, btn_close, TrackLabel,
                                         cb_Spectrum, cb_Vordergrund, edTitelsuche, statusBar()})
        w->setEnabled(true);
    tagPanel_->setCommandsEnabled(true);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setEnabled(true);
}

void TForm1::disable_Buttons() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{spdBtn_Play, btn_close, TrackLabel, cb_Spectrum,
                                         cb_Vordergrund, edTitelsuche, statusBar()})
        w->setEnabled(false);
    tagPanel_->setCommandsEnabled(false);
    // The list loses its context menu and input while a conversion runs; enable_Buttons restores
    // both.
    ListView->setContextMenuPolicy(Qt::NoContextMenu);
    ListView->setEnabled(false);
}
