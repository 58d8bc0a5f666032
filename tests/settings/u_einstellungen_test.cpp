// The settings dialog offscreen: switches and folder choices stored the moment they change,
// a chosen work directory kept even when the dialog is cancelled, OK storing its keys, a
// refused write reported with the dialog still open, texts in the stored language, the batch
// options as the batches then read them, and the file type registration.
#include "base/BatchSettings.h"
#include "base/Directories.h"
#include "base/FileAssociations.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"
#include "conversion/Normalizer.h"
#include "recording/u_RecordingTab.h"
#include "settings/u_einstellungen.h"
#include "support/GuiApp.h"
#include "support/ModalAnswers.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace SettingsKeys;

using testsupport::onNextModal;

// Picks folder in the next folder picker.
void pickFolder(const QString& folder) {
    // onNextModal only sets up the answer, so pickFolder must be called before the click that
    // opens the picker.
    onNextModal<QFileDialog>([folder](QFileDialog* d) {
        // With nothing typed or selected, the folder shown is the one confirmed.
        d->setDirectory(folder);
        static_cast<QDialog*>(d)->accept();
    });
}

// The dialog as the main window opens it, with the recording tab handed in.
class Dialog : public TfrmEinstellungen {
public:
    // The dialog gets no parent and the recording tab slot built by page().
    Dialog() : TfrmEinstellungen(nullptr, page()) {}

private:
    // Builds a RecordingTab, loads its stored choices, and pairs it with a callback that returns
    // the tab's current choices when the dialog asks for them.
    static RecordingTabSlot page() {
        auto* tab = new RecordingTab;
        tab->load();
        return {tab, [tab] { return tab->choices(); }};
    }
};

class SettingsDialogTest : public ::testing::Test {
protected:
    // guiApp comes first so widgets can be made. setupDirectories sets iniPath under the scratch
    // home, so file_ can only be built after it.
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(home_.ok());
        // No sound server: the recording tab's device lists stay empty.
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        setupDirectories(home_.path());
        file_ = iniPath + inifile;
    }
    // The variable is removed so that later tests in the same process see the normal sound setup.
    void TearDown() override { qunsetenv("PULSE_SERVER"); }
    // The file is read directly. "<unset>" marks a missing key, so a test can tell a key that was
    // never written from one stored as an empty value.
    QString stored(const QString& section, const QString& key) {
        return readIniValue(iniPath, section, key).value_or(QStringLiteral("<unset>"));
    }
    // Looks a widget up by object name. A missing one is reported by name and comes back as a null
    // pointer.
    template <typename W> W* child(QWidget* d, const char* name) {
        W* w = d->findChild<W*>(QString::fromUtf8(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    testsupport::ScratchHome home_;
    QString file_;
};

TEST_F(SettingsDialogTest, OpeningStoresNothingAndTheFileManagerControlsFollowTheirBox) {
    // The flag is stored as 0 first, so the three file-manager controls must start out disabled.
    ASSERT_TRUE(setIniInt(kSettings, kFileManagerExists, 0));
    const QByteArray before = testsupport::readFile(file_);
    Dialog d;
    d.show();
    // Comparing the bytes of the file shows that opening and showing the dialog wrote nothing.
    EXPECT_EQ(testsupport::readFile(file_), before);
    auto* box = child<QCheckBox>(&d, "Chb_totcmd_exists");
    const char* controls[] = {"ed_totcmd", "btn_totcmd_suche", "lbl_totcmd_speicherort"};
    for (const char* n : controls)
        EXPECT_FALSE(child<QWidget>(&d, n)->isEnabled()) << n;
    // Each click both switches the controls' enabled state and stores 1 or 0 right away.
    box->click();
    for (const char* n : controls)
        EXPECT_TRUE(child<QWidget>(&d, n)->isEnabled()) << n;
    EXPECT_EQ(stored(kSettings, kFileManagerExists), QStringLiteral("1"));
    box->click();
    EXPECT_EQ(stored(kSettings, kFileManagerExists), QStringLiteral("0"));
    EXPECT_FALSE(child<QWidget>(&d, "ed_totcmd")->isEnabled());
}

TEST_F(SettingsDialogTest, EverySwitchStoresItsKeyAtOnceAndCancelKeepsIt) {
    const std::pair<const char*, QString> switches[] = {
        {"chk_closeTray", kCloseToTray},
        {"chk_loadLastPlaylist", kLoadLastPlaylist},
        {"chk_lookforupdates", kLookForUpdates},
        {"chk_playafterfileselect", kPlayAfterFileSelect},
        {"chb_insertManuellPic", kInsertPicAudioCd},
        {"chb_insertManuellId3", kInsertId3AudioCd}};
    {
        Dialog d;
        d.show();
        // Defaults: only the last playlist comes back.
        for (const auto& [name, key] : switches)
            EXPECT_EQ(child<QCheckBox>(&d, name)->isChecked(), key == kLoadLastPlaylist) << name;
        for (const auto& [name, key] : switches) {
            auto* box = child<QCheckBox>(&d, name);
            const bool was = box->isChecked();
            box->click();
            // The stored value is the opposite of the box's earlier state: a box that was checked
            // stores "0".
            EXPECT_EQ(stored(kSettings, key), was ? QStringLiteral("0") : QStringLiteral("1"))
                << name;
        }
        // spSkinButton2 carries the Cancel caption (see the language test); the result is expected
        // to be Rejected.
        child<QPushButton>(&d, "spSkinButton2")->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // A new dialog shows what the first one stored.
    Dialog again;
    for (const auto& [name, key] : switches)
        EXPECT_EQ(again.findChild<QCheckBox*>(QString::fromUtf8(name))->isChecked(),
                  key != kLoadLastPlaylist)
            << name;
}

TEST_F(SettingsDialogTest, ChosenWorkDirectoryIsKeptWhenTheDialogIsCancelled) {
    const QString work = home_.path() + QStringLiteral("newwork");
    ASSERT_TRUE(QDir().mkpath(work));
    Dialog d;
    d.show();
    // pickFolder is set up before the click that opens the picker.
    pickFolder(work);
    child<QPushButton>(&d, "btn_workdirectory")->click();
    EXPECT_EQ(child<QLineEdit>(&d, "ed_workdirectory")->text(), work);
    // The dialog is cancelled after the pick. The checks below show that the folders and keys were
    // already written at pick time, and cancelling does not undo them.
    child<QPushButton>(&d, "spSkinButton2")->click();
    for (const char* sub : {"Converted-Audiofiles", "playlists", "Records"})
        EXPECT_TRUE(QFileInfo(work + QLatin1Char('/') + QLatin1String(sub)).isDir()) << sub;
    EXPECT_EQ(stored(kDirectories, kWorkDirectory), work);
    EXPECT_EQ(stored(kDirectories, kConvertDirectory),
              work + QStringLiteral("/Converted-Audiofiles"));
    EXPECT_EQ(stored(kDirectories, kPlaylistPath), work + QStringLiteral("/playlists"));
    EXPECT_EQ(stored(kDirectories, kRecordDirectory), work + QStringLiteral("/Records"));
}

TEST_F(SettingsDialogTest, WorkDirectoryThatCannotBeMadeIsReportedAndChangesNothing) {
    const QString work = home_.path() + QStringLiteral("blocked");
    ASSERT_TRUE(QDir().mkpath(work));
    // A plain file named Records stands where the work directory needs a folder, so the choice
    // must be refused.
    ASSERT_TRUE(testsupport::writeFile(work + QStringLiteral("/Records"), "a file"));
    const QByteArray before = testsupport::readFile(file_);
    Dialog d;
    d.show();
    const QString shownBefore = child<QLineEdit>(&d, "ed_workdirectory")->text();
    QString message;
    pickFolder(work);
    // After the picker closes, the message about the folder comes up.
    QTimer::singleShot(0, [&message] {
        onNextModal<QMessageBox>([&message](QMessageBox* b) {
            message = b->text();
            b->accept();
        });
    });
    child<QPushButton>(&d, "btn_workdirectory")->click();
    // The message must name the blocked Records path; the edit keeps its old text and the settings
    // file is unchanged byte for byte.
    EXPECT_TRUE(message.contains(work + QStringLiteral("/Records"))) << message.toStdString();
    EXPECT_EQ(child<QLineEdit>(&d, "ed_workdirectory")->text(), shownBefore);
    EXPECT_EQ(testsupport::readFile(file_), before);
}

TEST_F(SettingsDialogTest, CancelledPickerLeavesFolderEditAndFileAlone) {
    const QByteArray before = testsupport::readFile(file_);
    Dialog d;
    d.show();
    const QString music = child<QLineEdit>(&d, "edVerzeichnis")->text();
    // The picker is rejected, so nothing that follows may change.
    onNextModal<QFileDialog>([](QFileDialog* f) { f->reject(); });
    child<QPushButton>(&d, "btn_AuswahlMusiksuchverzeichnis")->click();
    EXPECT_EQ(child<QLineEdit>(&d, "edVerzeichnis")->text(), music);
    // The MusicDirectory global must still match the edit.
    EXPECT_EQ(MusicDirectory, music);
    EXPECT_EQ(testsupport::readFile(file_), before);
    // Confirmed, the music folder is stored at once.
    const QString other = home_.path() + QStringLiteral("othermusic");
    ASSERT_TRUE(QDir().mkpath(other));
    pickFolder(other);
    child<QPushButton>(&d, "btn_AuswahlMusiksuchverzeichnis")->click();
    EXPECT_EQ(child<QLineEdit>(&d, "edVerzeichnis")->text(), other);
    EXPECT_EQ(stored(kDirectories, kMusicPath), other);
}

TEST_F(SettingsDialogTest, OkStoresTheFieldsAndTheRecordingTabThenCloses) {
    Dialog d;
    d.show();
    // Text typed into the music edit is stored only by OK, unlike a picked folder.
    child<QLineEdit>(&d, "edVerzeichnis")->setText(home_.path() + QStringLiteral("typed"));
    child<QPushButton>(&d, "btn_OK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(stored(kDirectories, kMusicPath), home_.path() + QStringLiteral("typed"));
    // The record folder key is read under the literal name "RecordDirectory" and must match the
    // RecordDirectory global.
    EXPECT_EQ(stored(kDirectories, QStringLiteral("RecordDirectory")), RecordDirectory);
    // With no choices changed, the recording volume is expected to be stored as 60, and the Ogg
    // CBR value must equal the Ogg bitrate.
    EXPECT_EQ(stored(kSettings, kRecordVolume), QStringLiteral("60"));
    EXPECT_EQ(stored(kSettings, kOggCbr).toInt(), stored(kSettings, kOggBitrate).toInt());
    EXPECT_EQ(stored(kSettings, kInputDeviceIndex), QStringLiteral("<unset>"))
        << "no source listed, none stored";
}

TEST_F(SettingsDialogTest, RefusedOkWriteIsReportedAndTheDialogStaysOpen) {
    Dialog d;
    d.show();
    // A folder where the settings file belongs: every write is refused.
    QFile::remove(file_);
    // A folder made at the settings file's path makes every write to that file fail.
    ASSERT_TRUE(QDir().mkpath(file_));
    QString message;
    onNextModal<QMessageBox>([&message](QMessageBox* b) {
        message = b->text();
        b->accept();
    });
    // Clicking Button1 is expected to start the full settings write, which this setup refuses.
    child<QPushButton>(&d, "Button1")->click();
    // Only the part of the SettingsNotSaved text before its first '%' is compared, because the
    // rest is filled in; the next line checks that the file path is there.
    EXPECT_TRUE(message.startsWith(txLines(Tx::SettingsNotSaved).section('%', 0, 0)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(file_)) << message.toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    // A refused switch goes back to what is stored.
    auto* tray = child<QCheckBox>(&d, "chk_closeTray");
    const bool was = tray->isChecked();
    // The refused switch raises a second message, which is answered as well.
    onNextModal<QMessageBox>([](QMessageBox* b) { b->accept(); });
    tray->click();
    EXPECT_EQ(tray->isChecked(), was);
    // The blocking folder is removed; the settings file is not written again.
    QDir(file_).removeRecursively();
}

TEST_F(SettingsDialogTest, CaptionsFollowTheStoredLanguage) {
    // Language 1 is expected to give the German captions and 2 the English ones.
    for (int lang : {1, 2}) {
        ASSERT_TRUE(setIniInt(kSettings, kLanguage, lang));
        Dialog d;
        d.show();
        EXPECT_EQ(d.windowTitle(),
                  lang == 1 ? QStringLiteral("Einstellungen") : QStringLiteral("Settings"));
        EXPECT_EQ(d.tabs()->tabText(0),
                  lang == 1 ? QStringLiteral("Allgemein") : QStringLiteral("General"));
        EXPECT_EQ(d.tabs()->tabText(1),
                  lang == 1 ? QStringLiteral("Aufnahme") : QStringLiteral("Recording"));
        EXPECT_EQ(child<QPushButton>(&d, "spSkinButton2")->text(),
                  lang == 1 ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
        // The dialog must be at least 796 x 560.
        EXPECT_GE(d.width(), 796);
        EXPECT_GE(d.height(), 560);
        // Pictures of both tabs for a person to look at, when asked for.
        const QString shots = qEnvironmentVariable("VASKELO_SCREENSHOT_DIR");
        // The loop body only runs when a screenshot folder is set, and then it saves one picture
        // per tab and language.
        for (int tab = 0; tab < 2 && !shots.isEmpty(); ++tab) {
            d.tabs()->setCurrentIndex(tab);
            d.grab().save(QStringLiteral("%1/settings-%2-%3.png").arg(shots).arg(lang).arg(tab));
        }
    }
    // The language is set back to 1 at the end.
    ASSERT_TRUE(setIniInt(kSettings, kLanguage, 1));
}

TEST_F(SettingsDialogTest, BatchOptionsAreStoredAtOnceAndShownAfterReopening) {
    const QByteArray before = testsupport::readFile(file_);
    {
        Dialog d;
        d.show();
        EXPECT_EQ(testsupport::readFile(file_), before) << "showing stores nothing";
        auto* jobs = child<QSpinBox>(&d, "sp_parallelJobs");
        auto* mode = child<QComboBox>(&d, "cb_normalizeMode");
        auto* target = child<QDoubleSpinBox>(&d, "sp_loudnessTarget");
        // Expected defaults: the default job count, a range of 1 to 64, peak mode at index 0 and a
        // target of -16.
        EXPECT_EQ(jobs->value(), batchsettings::defaultParallelJobs());
        EXPECT_EQ(jobs->minimum(), 1);
        EXPECT_EQ(jobs->maximum(), 64);
        EXPECT_EQ(mode->currentIndex(), 0);
        EXPECT_DOUBLE_EQ(target->value(), -16);
        EXPECT_FALSE(target->isEnabled()) << "no target in the peak mode";

        // Digits being typed are not stored one by one; the arrow keys store at once.
        jobs->selectAll();
        // Typed digits leave the key unset; an Up step from 12 stores 13 at once, and two Down
        // steps store 11.
        QTest::keyClicks(jobs, "12");
        EXPECT_EQ(stored(kSettings, kParallelJobs), QStringLiteral("<unset>"));
        QTest::keyClick(jobs, Qt::Key_Up);
        EXPECT_EQ(stored(kSettings, kParallelJobs), QStringLiteral("13"));
        QTest::keyClick(jobs, Qt::Key_Down);
        QTest::keyClick(jobs, Qt::Key_Down);
        EXPECT_EQ(stored(kSettings, kParallelJobs), QStringLiteral("11"));
        // Index 1 enables the target and stores "1" for the mode at once.
        mode->setCurrentIndex(1);
        EXPECT_EQ(stored(kSettings, kNormalizeMode), QStringLiteral("1"));
        EXPECT_TRUE(target->isEnabled());
        target->setValue(-23.5);
        // The target is stored as the text "-23.5".
        EXPECT_EQ(stored(kSettings, kLoudnessTarget), QStringLiteral("-23.5"));
        child<QPushButton>(&d, "spSkinButton2")->click();
    }
    // What the next batch uses.
    EXPECT_EQ(parallelJobs(), 11);
    EXPECT_EQ(NormalizeSettings::read(44100).mode, NormalizeSettings::R128);
    EXPECT_DOUBLE_EQ(NormalizeSettings::read(44100).targetLufs, -23.5);
    {
        Dialog again;
        again.show();
        EXPECT_EQ(child<QSpinBox>(&again, "sp_parallelJobs")->value(), 11);
        EXPECT_EQ(child<QComboBox>(&again, "cb_normalizeMode")->currentIndex(), 1);
        auto* target = child<QDoubleSpinBox>(&again, "sp_loudnessTarget");
        EXPECT_DOUBLE_EQ(target->value(), -23.5);
        EXPECT_TRUE(target->isEnabled());
        // Switching back to index 0 disables the target and stores "0" right away.
        child<QComboBox>(&again, "cb_normalizeMode")->setCurrentIndex(0);
        EXPECT_FALSE(target->isEnabled());
        EXPECT_EQ(stored(kSettings, kNormalizeMode), QStringLiteral("0"));
    }
    Dialog third;
    third.show();
    EXPECT_FALSE(child<QDoubleSpinBox>(&third, "sp_loudnessTarget")->isEnabled());
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&third, "sp_loudnessTarget")->value(), -23.5)
        << "the target is kept for the next switch to loudness";
    // The mode now reads as Peak, while the stored target stays -23.5.
    EXPECT_EQ(NormalizeSettings::read(44100).mode, NormalizeSettings::Peak);
}

TEST_F(SettingsDialogTest, HandEditedBatchValuesShowAsTheBatchesReadThem) {
    // The hand-written values are out of range or not numbers: 500 jobs, mode 7 and the target
    // "laut".
    ASSERT_TRUE(setIniInt(kSettings, kParallelJobs, 500));
    ASSERT_TRUE(setIniInt(kSettings, kNormalizeMode, 7));
    setIniString(kSettings, kLoudnessTarget, QStringLiteral("laut"));
    Dialog d;
    d.show();
    // The spin box must show what parallelJobs returns, which is expected to be 64, the spin box
    // maximum. Mode 7 shows as index 0, and the unreadable target as the default of -16.
    EXPECT_EQ(child<QSpinBox>(&d, "sp_parallelJobs")->value(), parallelJobs());
    EXPECT_EQ(parallelJobs(), 64);
    EXPECT_EQ(child<QComboBox>(&d, "cb_normalizeMode")->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&d, "sp_loudnessTarget")->value(), -16);
    EXPECT_EQ(stored(kSettings, kParallelJobs), QStringLiteral("500")) << "showing stores nothing";
}

TEST_F(SettingsDialogTest, RefusedBatchWriteIsReportedAndTheControlShowsTheStoredValue) {
    Dialog d;
    d.show();
    auto* jobs = child<QSpinBox>(&d, "sp_parallelJobs");
    auto* mode = child<QComboBox>(&d, "cb_normalizeMode");
    const int wasJobs = jobs->value();
    QFile::remove(file_);
    ASSERT_TRUE(QDir().mkpath(file_));
    QStringList messages;
    // Each call answers only the next message box, so it is called again before each refused
    // change.
    auto answer = [&messages] {
        onNextModal<QMessageBox>([&messages](QMessageBox* b) {
            messages << b->text();
            b->accept();
        });
    };
    answer();
    // The new value always differs from the current one: 5, or 6 when the box already shows 5.
    jobs->setValue(wasJobs == 5 ? 6 : 5);
    // After the refused write, each control shows the stored value again, and the target stays
    // disabled.
    EXPECT_EQ(jobs->value(), wasJobs);
    answer();
    mode->setCurrentIndex(1);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_FALSE(child<QDoubleSpinBox>(&d, "sp_loudnessTarget")->isEnabled());
    // There must be exactly one message for each refused write, and each must name the settings
    // file path.
    ASSERT_EQ(messages.size(), 2);
    for (const QString& m : messages)
        EXPECT_TRUE(m.contains(file_)) << m.toStdString();
    QDir(file_).removeRecursively();
}

TEST_F(SettingsDialogTest, BatchCaptionsFollowTheStoredLanguage) {
    struct Case {
        int language;
        const char* group;
        const char* peak;
        const char* loudness;
        const char* registerButton;
    };
    const Case cases[] = {{1, "Konvertieren und Normalisieren", "Spitzenpegel -1 dB",
                           "Lautheit nach EBU R128", "Dateien registrieren"},
                          {2, "Converting and normalising", "Peak level of -1 dB",
                           "EBU R128 loudness", "Register file types"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(setIniInt(kSettings, kLanguage, c.language));
        Dialog d;
        d.show();
        EXPECT_EQ(child<QGroupBox>(&d, "grp_batch")->title(), QString::fromUtf8(c.group));
        auto* mode = child<QComboBox>(&d, "cb_normalizeMode");
        EXPECT_EQ(mode->itemText(0), QString::fromUtf8(c.peak));
        EXPECT_EQ(mode->itemText(1), QString::fromUtf8(c.loudness));
        EXPECT_EQ(child<QPushButton>(&d, "btn_registerFiles")->text(),
                  QString::fromUtf8(c.registerButton));
        // The job count's tooltip must contain the default number of jobs.
        EXPECT_TRUE(child<QSpinBox>(&d, "sp_parallelJobs")
                        ->toolTip()
                        .contains(QString::number(batchsettings::defaultParallelJobs())));
    }
    ASSERT_TRUE(setIniInt(kSettings, kLanguage, 1));
}

// The button registers the running program in the scratch HOME and says what came of it; a
// user's list that cannot be read is named and nothing is written.
TEST_F(SettingsDialogTest, RegisterButtonRegistersTheProgramAndSaysSo) {
    // Both paths lie under the scratch home's "home" folder, which holds the list and the desktop
    // entry the button writes.
    const QString config = home_.path() + "home/.config/";
    const QString entry = home_.path() + "home/.local/share/applications/vaskelo.desktop";
    struct Case {
        bool listIsAFolder;
        QMessageBox::Icon icon;
    };
    // If mimeapps.list is a folder, the list cannot be read and a Warning is expected; if the list
    // is absent, the result is Information.
    for (const Case& c :
         {Case{true, QMessageBox::Warning}, Case{false, QMessageBox::Information}}) {
        SCOPED_TRACE(c.listIsAFolder);
        // Both removals are needed, because the earlier case may have left the list behind as a
        // folder or as a file.
        QDir(config + "mimeapps.list").removeRecursively();
        QFile::remove(config + "mimeapps.list");
        // This makes either the blocking folder in place of the list or just the config folder.
        ASSERT_TRUE(QDir().mkpath(c.listIsAFolder ? config + "mimeapps.list" : config));
        Dialog d;
        d.show();
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        onNextModal<QMessageBox>([&text, &icon](QMessageBox* b) {
            text = b->text();
            icon = b->icon();
            b->accept();
        });
        child<QPushButton>(&d, "btn_registerFiles")->click();
        if (c.listIsAFolder) {
            EXPECT_TRUE(text.contains(config + "mimeapps.list")) << text.toStdString();
            EXPECT_FALSE(QFile::exists(entry));
        } else {
            // startsWith is used because warnings may follow the AssociationDone text, which is
            // filled with the number of file types and the entry path.
            EXPECT_TRUE(
                text.startsWith(tx(Tx::AssociationDone).arg(vaskeloFileAssocs().size()).arg(entry)))
                << text.toStdString();
            EXPECT_TRUE(testsupport::readFile(config + "mimeapps.list")
                            .contains("\naudio/mpeg=vaskelo.desktop;\n"));
            // A refresh tool that is missing or fails only adds a warning to the message.
            EXPECT_TRUE(QFile::exists(entry));
        }
        // A refresh step that failed after everything was written adds a line and a warning.
        const bool clean = !text.contains('\n');
        // A line break in the text marks an added warning line, and then the icon is expected to
        // be Warning whatever the case.
        EXPECT_EQ(icon, clean ? c.icon : QMessageBox::Warning) << text.toStdString();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
    }
}

} // namespace
