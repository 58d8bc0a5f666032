// The main menu, the playlist and cover context menus, the tray menu, and the language
// switch that relabels all of them from the text table.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/QtTranslations.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/u_OpenFolder.h"
#include "playlist/u_PlaylistView.h"
#include "tags/u_TagPanel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <algorithm>

namespace {

// Object name of a control or menu entry and its text.
struct TextSlot {
    // Object name searched for among the window's children; several children may share it.
    const char* name;
    // Entry of the text table whose text goes onto that object.
    Tx text;
};

// In the order the texts are applied: tag panel, menus and controls.
constexpr TextSlot kMainTexts[] = {
    {"Label1", Tx::TitleLabel},
    {"Label2", Tx::ArtistLabel},
    {"Label3", Tx::AlbumArtistLabel},
    {"Label4", Tx::AlbumLabel},
    {"Label5", Tx::YearLabel},
    {"Label7", Tx::GenreLabel},
    {"Label8", Tx::CommentLabel},
    {"Label9", Tx::DurationLabel},
    {"Label10", Tx::BitrateLabel},
    {"Label11", Tx::ComposerLabel},
    {"btn_save", Tx::SaveTags},
    {"Bildhinzufuegen", Tx::AddPicture},
    {"Bildentfernen1", Tx::RemovePicture},
    {"BildinZwischenablagekopieren1", Tx::CopyPicture},
    {"BildausZwischenablageeinfgen1", Tx::PastePicture},
    {"lbl_Titelsuche", Tx::TitleSearch},
    {"lbl_Lautstärke", Tx::Volume},
    {"lbl_callEqualizer", Tx::EqualizerButton},
    {"cb_Vordergrund", Tx::AlwaysOnTop},
    {"btn_close", Tx::ExitButton},
    {"Zeileentfernen1", Tx::RemoveRows},
    {"verschieben2", Tx::MoveRows},
    {"alleauswählen", Tx::SelectAll},
    {"alleabwählen", Tx::DeselectAll},
    {"Playlistespeichern1", Tx::SavePlaylistInList},
    {"Playlisteladen1", Tx::LoadPlaylistInList},
    {"Listeleeren2", Tx::ClearList},
    {"Wiedergabe1", Tx::FileMenu},
    {"Audiodateiladen1", Tx::LoadAudioFile},
    {"Ordnerhinzufuegen1", Tx::AddFolder},
    {"Playlisteladen2", Tx::LoadPlaylistInMenu},
    {"Playlistespeichern2", Tx::SavePlaylistInMenu},
    {"Beenden1", Tx::ExitInMenu},
    {"Einstellungen1", Tx::SettingsMenu},
    {"Skinauswhlen1", Tx::SelectSkinMenu},
    {"AudioCD_konvertieren", Tx::ConvertAudioCd},
    {"wavmp3konvertieren1", Tx::ConvertSelected},
    {"Hilfe2", Tx::HelpMenu},
    {"Hilfe3", Tx::HelpEntry},
    {"berVaskelo1", Tx::AboutEntry},
    {"selektierteTitelaufSpeichermediumspeichern1", Tx::SaveToMedium},
    {"zumVerzeichniswechseln1", Tx::OpenTitleFolder},
    {"WiedergabeOptionen1", Tx::PlaybackOptions},
    {"nachListe1", Tx::PlayInListOrder},
    {"Zufaellig1", Tx::PlayRandom},
    {"nuraktuelleZeile1", Tx::PlayCurrentRowOnly},
    {"wiederholen1", Tx::RepeatPlayback},
    {"Aussteuerungzeigen", Tx::ShowLevelMeter},
    {"SchnittSpektrum1", Tx::CutModuleInList},
    {"zumAufnahmeverzeichniswechseln", Tx::OpenRecordingFolderInList},
    {"Playlistedrucken1", Tx::PrintPlaylistInList},
    {"zumKovertierungsVerzeichniswechseln1", Tx::OpenConversionFolderInList},
    {"copyTitletext", Tx::CopyTitleText},
    {"copyDirectorytexttomemory", Tx::CopyFolderText},
    {"MusikSuchverzeichnisffnen1", Tx::OpenMusicFolder},
    {"Konvertierungsverzeichnisffnen1", Tx::OpenConversionFolderInMenu},
    {"Aufnahmeverzeichnisffnen1", Tx::OpenRecordingFolderInMenu},
    {"mergeMp3", Tx::MergeMp3Menu},
    {"Ansicht1", Tx::ViewMenu},
    {"Standardgroesse", Tx::StandardSize},
    {"Titeländern", Tx::RenameOnDisk},
    {"TitelLöschen", Tx::DeleteFromDisk},
    {"NummerierungimTitelentfernen1", Tx::RemoveNumbering},
    {"AmazonCoversuchen1", Tx::SearchCover},
    {"kopieren1", Tx::CopySelectedToClipboard},
    {"zumFavoritenOrdnerwechseln2", Tx::OpenFavoritesFolder},
    {"einfuegen", Tx::InsertIntoList},
    {"Listerwiederherstellen1", Tx::RestoreList},
    {"Playlistedrucken2", Tx::PrintPlaylistInMenu},
    {"Effekte1", Tx::EffectsMenu},
    {"SchneidModul1", Tx::CutModuleMenu},
    {"btn_save", Tx::SaveTagsButton},
    {"normalize_audiofile", Tx::NormalizeAudioFile},
    {"nachUpdatessuchen1", Tx::CheckForUpdates},
};

// Buttons that show only an icon name themselves in their tool tip.
constexpr TextSlot kMainToolTips[] = {
    {"spdbtn_previous", Tx::PreviousTitle},
    {"spdbtn_next", Tx::NextTitle},
};

// Blanks appended to a few captions after translation, e.g. six for ConvertSelected and three for
// StandardSize; any other id gets none.
QString trailingBlanks(Tx id) {
    switch (id) {
    case Tx::ConvertSelected:
        return QString(6, QLatin1Char(' '));
    case Tx::StandardSize:
    case Tx::SearchCover:
    case Tx::RemoveNumbering:
    case Tx::RenameOnDisk:
    case Tx::DeleteFromDisk:
        return QString(3, QLatin1Char(' '));
    default:
        return {};
    }
}

} // namespace

// Appends an action with the caption; a null name leaves the action unnamed, so findChild lookups
// and the language switch never reach it and it keeps its caption, as the conversion entries whose
// captions wireConversion reads as file extensions.
QAction* TForm1::addEntry(QMenu* menu, const char* objectName, const QString& caption) {
    QAction* a = menu->addAction(caption);
    if (objectName)
        a->setObjectName(QString::fromUtf8(objectName));
    return a;
}

// A null parent puts the menu on the menu bar. The menu and its menuAction both get the name, so
// findChild<QAction*> (as in Timer2Timer and openCutModule) and findChild<QWidget*> both find it,
// and SetLanguages sets the action's text as well as the menu's title.
QMenu* TForm1::addSubMenu(QMenu* parent, const char* objectName, const QString& caption) {
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(QString::fromUtf8(objectName));
    m->menuAction()->setObjectName(QString::fromUtf8(objectName));
    return m;
}

void TForm1::buildMenus() {
    QMenu* datei = addSubMenu(nullptr, "Wiedergabe1", QStringLiteral("Datei"));
    // The first item of the Datei menu is a separator named CdDrivesEnd, placed ahead of every
    // entry added below.
    datei->addSeparator()->setObjectName(QStringLiteral("CdDrivesEnd"));
    addEntry(datei, "Audiodateiladen1", QStringLiteral("Audiodatei laden"));
    addEntry(datei, "Ordnerhinzufuegen1", QStringLiteral("Ordner hinzuf\u00FCgen"));
    addEntry(datei, "Aufnahmeverzeichnisffnen1", QStringLiteral("Aufnahmeverzeichnis Öffnen"));
    addEntry(datei, "Konvertierungsverzeichnisffnen1",
             QStringLiteral("zum Konvertierungs-Verzeichnis wechseln"));
    addEntry(datei, "zumFavoritenOrdnerwechseln2", QStringLiteral("zum FavoritenOrdner wechseln"));
    addEntry(datei, "MusikSuchverzeichnisffnen1", QStringLiteral("Musik-Suchverzeichnis öffnen"));
    datei->addSeparator();
    addEntry(datei, "Listerwiederherstellen1", QStringLiteral("Liste wiederherstellen"));
    addEntry(datei, "Playlisteladen2", QStringLiteral("Playliste laden"));
    addEntry(datei, "Playlistespeichern2", QStringLiteral("Playliste speichern"));
    addEntry(datei, "Playlistedrucken2", QStringLiteral("Playliste drucken"));
    datei->addSeparator();
    connect(addEntry(datei, "Beenden1", QStringLiteral("Beenden")), &QAction::triggered, this,
            &TForm1::ac_beenden);

    QMenu* extras = addSubMenu(nullptr, "Extras1", QStringLiteral("Extras"));
    addEntry(extras, "Einstellungen1", QStringLiteral("Einstellungen"));
    addEntry(extras, "Effekte1", QStringLiteral("Effekte"));
    addEntry(extras, "Skinauswhlen1", QStringLiteral("Skin auswählen"));
    QMenu* languages = addSubMenu(extras, "Languages1", QStringLiteral("Languages"));
    // The group makes the two language entries exclusive, so checking one unchecks the other.
    auto* group = new QActionGroup(this);
    German_ = addEntry(languages, "German1", QStringLiteral("German"));
    English_ = addEntry(languages, "English1", QStringLiteral("English"));
    for (QAction* a : {German_, English_}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    // Language 1 is German and 2 is English; these numbers also go into the settings and to
    // textFor.
    connect(German_, &QAction::triggered, this, [this] { changeLanguage(1); });
    connect(English_, &QAction::triggered, this, [this] { changeLanguage(2); });
    addEntry(extras, "Equalizer1", QStringLiteral("Equalizer"));
    addEntry(extras, "SchneidModul1", QStringLiteral("Schneid-Modul"));
    QMenu* cd = addSubMenu(extras, "AudioCD_konvertieren", QStringLiteral("AudioCD konvertieren"));
    for (const char* f : {"wav", "mp3", "ogg", "flac"})
        addEntry(cd, nullptr, QStringLiteral("-> ") + QLatin1String(f))->setData(23);
    QMenu* conv = addSubMenu(extras, "wavmp3konvertieren1",
                             QStringLiteral("Markierte aus Liste konvertieren"));
    for (const char* f : {"wav", "flac", "ogg", "mp3", "wma"})
        addEntry(conv, nullptr, QLatin1String(f))->setData(25);
    addEntry(extras, "mergeMp3", QStringLiteral("mp3's zusammenfügen"))->setData(24);
    // Built and named but kept hidden.
    addEntry(extras, "Dateienregistrieren1", QStringLiteral("Dateien registrieren"))
        ->setVisible(false);

    QMenu* view = addSubMenu(nullptr, "Ansicht1", QStringLiteral("Ansicht"));
    connect(addEntry(view, "Standardgroesse", QStringLiteral("Standardgröße")), &QAction::triggered,
            this, &TForm1::StandardgroesseClick);
    addEntry(view, "Aussteuerungzeigen", QStringLiteral("Aussteuerung zeigen"))->setCheckable(true);

    QMenu* options =
        addSubMenu(nullptr, "WiedergabeOptionen1", QStringLiteral("Wiedergabe-Optionen"));
    // Each pair gives an object name and a caption; the three entries are checkable, and
    // setPlaybackOption keeps at most one of them checked.
    for (auto [name, caption] :
         {std::pair{"nachListe1", "nach Liste"}, std::pair{"Zufaellig1", "zufällig"},
          std::pair{"nuraktuelleZeile1", "nur aktuelle Zeile"}})
        addEntry(options, name, QString::fromUtf8(caption))->setCheckable(true);
    options->addSeparator();
    addEntry(options, "wiederholen1", QStringLiteral("wiederholen"))->setCheckable(true);

    menuBar()
        ->addAction(QStringLiteral("Sound-Reset"))
        ->setObjectName(QStringLiteral("SoundReset1"));
    menuBar()
        ->addAction(QStringLiteral("Copyrights"))
        ->setObjectName(QStringLiteral("Copyrights1"));
    QMenu* help = addSubMenu(nullptr, "Hilfe2", QStringLiteral("Hilfe"));
    addEntry(help, "Hilfe3", QStringLiteral("Hilfe"));
    addEntry(help, "berVaskelo1", QStringLiteral("über Vaskelo"));
    addEntry(help, "ffmpegversion1", QStringLiteral("ffmpeg-version"));
    help->addSeparator();
    addEntry(help, "nachUpdatessuchen1", QStringLiteral("nach Updates suchen"));
}

// The list's context menu; each entry carries an integer tag in its data, and the medium submenu
// carries its tag on its menuAction.
void TForm1::buildListMenu() {
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* m = listMenu_;
    // Captures m by reference, so every tagged entry lands in listMenu_.
    auto tagged = [&](const char* name, const QString& caption, int tag) {
        QAction* a = addEntry(m, name, caption);
        a->setData(tag);
        return a;
    };
    tagged("normalize_audiofile", QStringLiteral("normalize Audiofile"), 1);
    tagged("AmazonCoversuchen1", QStringLiteral("AmazonCover suchen"), 2);
    tagged("copyTitletext", QStringLiteral("copy Titletext to memory"), 3);
    tagged("copyDirectorytexttomemory", QStringLiteral("copy Directorytext to memory"), 4);
    m->addSeparator();
    tagged("NummerierungimTitelentfernen1", QStringLiteral("Nummerierung im Titel entfernen"), 5);
    tagged("Titeländern", QStringLiteral("Titel auf dem Computer  ändern"), 6)
        ->setShortcut(Qt::Key_F2);
    tagged("TitelLöschen", QStringLiteral("Titel auf dem Computer löschen"), 7)
        ->setToolTip(QStringLiteral("wird auch auf der Festplatte gelöscht"));
    m->addSeparator();
    tagged("Zeileentfernen1", QStringLiteral("Zeile(n) entfernen"), 8);
    tagged("verschieben2", QStringLiteral("verschieben"), 9);
    tagged("alleauswählen", QStringLiteral("alle auswählen"), 10);
    tagged("alleabwählen", QStringLiteral("alle abwählen"), 11);
    m->addSeparator();
    QMenu* medium = addSubMenu(m, "selektierteTitelaufSpeichermediumspeichern1",
                               QStringLiteral("selektierte Titel auf Speichermedium speichern"));
    medium->menuAction()->setData(12);
    addEntry(medium, "mitNummern1", QStringLiteral("mit Nummern"));
    addEntry(medium, "ohneNummern1", QStringLiteral("ohne Nummern"));
    tagged("zumVerzeichniswechseln1", QStringLiteral("zum Verzeichnis wechseln"), 14);
    tagged("zumAufnahmeverzeichniswechseln", QStringLiteral("Aufnahmeverzeichnis Öffnen"), 15);
    tagged("zumKovertierungsVerzeichniswechseln1",
           QStringLiteral("zum Konvertierungs-Verzeichnis wechseln"), 16);
    m->addSeparator();
    tagged("Playlistespeichern1", QStringLiteral("Playliste speichern"), 18);
    tagged("Playlisteladen1", QStringLiteral("Playliste laden"), 19);
    tagged("Playlistedrucken1", QStringLiteral("Playliste drucken"), 20);
    m->addSeparator();
    tagged("Listeleeren2", QStringLiteral("Liste leeren"), 21);
    inAktuellePlaylisteEinfgen =
        tagged("inAktuellePlaylisteEinfgen", QStringLiteral("in aktuelle Playliste einfügen"), 25);
    inAktuellePlaylisteEinfgen->setVisible(false);
    m->addSeparator();
    tagged("kopieren1", QStringLiteral("markierte aus Liste in Zwischenablage kopieren"), 26);
    tagged("einfuegen", QStringLiteral("in Liste einfügen"), 22);
    m->addSeparator();
    tagged("SchnittSpektrum1", QStringLiteral("Schneid-Modul"), 23);
    // The TraySymbol entry simply closes the window.
    connect(tagged("TraySymbol1", QStringLiteral("TraySymbol"), 24), &QAction::triggered, this,
            &QWidget::close);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // updateListMenu runs before each popup; the position is mapped from the viewport because
        // the list reports context-menu points in viewport coordinates.
        updateListMenu();
        listMenu_->popup(ListView->viewport()->mapToGlobal(p));
    });
}

// The tray icon uses the window icon. Its context menu offers play, pause, a checkable recording
// entry, show and exit, and a single or double click on the icon does the same as show.
void TForm1::buildTray() {
    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    addEntry(menu, "Pause1", QStringLiteral("Pause"));
    addEntry(menu, "Play1", QStringLiteral("Play"));
    menu->addSeparator();
    addEntry(menu, "Aufnahme1", QStringLiteral("Aufnahme"))->setCheckable(true);
    menu->addSeparator();
    connect(addEntry(menu, "show1", QStringLiteral("show")), &QAction::triggered, this,
            &TForm1::TrayIcon1Click);
    connect(addEntry(menu, "Beenden2", QStringLiteral("Beenden")), &QAction::triggered, this,
            &TForm1::ac_beenden);
    TrayIcon1->setContextMenu(menu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1Click();
    });
}

// Stores the choice before calling SetLanguages, because SetLanguages reads the language back from
// the settings, not from its argument; reversing the order would apply the previous language.
void TForm1::changeLanguage(int index) {
    German_->setChecked(index == 1);
    English_->setChecked(index == 2);
    Language = index;
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, index);
    useQtTranslations(index);
    SetLanguages(index);
}

void TForm1::SetLanguages(int /*index*/) {
    // The index parameter goes unused; the stored setting, defaulting to 1, passed through
    // effectiveLanguage decides the language, and the checkmarks follow that result, not the
    // requested index.
    const int lang = effectiveLanguage(iniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, 1));
    auto text = [lang](Tx id) { return textFor(lang, id) + trailingBlanks(id); };

    Language = lang;
    ListView->retranslate();
    // Entries are applied in table order, so a name listed twice, such as btn_save, ends up with
    // the text of its later entry.
    for (const TextSlot& slot : kMainTexts) {
        const QString name = QString::fromUtf8(slot.name);
        const QString t = text(slot.text);
        // Every action with the name gets the text, and so does the first widget found; for a
        // submenu this covers both its menuAction and the QMenu's title.
        for (QAction* a : findChildren<QAction*>(name))
            a->setText(t);
        if (auto* w = findChild<QWidget*>(name)) {
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(t);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(t);
            else if (auto* m = qobject_cast<QMenu*>(w))
                m->setTitle(t);
        }
    }
    for (const TextSlot& slot : kMainToolTips)
        if (auto* w = findChild<QWidget*>(QString::fromUtf8(slot.name)))
            w->setToolTip(text(slot.text));
    German_->setChecked(lang == 1);
    English_->setChecked(lang == 2);
    // Recomputed after every relabelling because caption widths change with the language.
    fitMinimumWidth();
}

void TForm1::fitMinimumWidth() {
    // Captions differ in width between the languages; at the smallest width every control of
    // the lower panel must still be whole, so the smallest width follows what they need.
    const int designed = pnlInfoWidth + 400 + splitter_->handleWidth() + 20;
    // The tag fields keep their captions and room for a dozen characters; the splitter would
    // otherwise squeeze them to nothing.
    int tagFields = tagPanel_->minimumSizeHint().width();
    if (auto* scroll = tagPanel_->findChild<QScrollArea*>(); scroll && scroll->widget()) {
        const QWidget* fields = scroll->widget();
        const QMargins m = tagPanel_->layout()->contentsMargins();
        // E.g. fields needing 200 pixels, margins of 9 and 9 and an average character of 7 give
        // 200 + 18 + 84 = 302.
        tagFields = std::max(tagFields, fields->minimumSizeHint().width() + m.left() + m.right() +
                                            12 * fields->fontMetrics().averageCharWidth());
    }
    // The lower bound from the panels: the narrower of the designed info width and the tag fields'
    // need, plus the splitter handle and the main panel's own minimum. The window's minimum is the
    // largest of this, the designed width and the status bar's minimum; e.g. with pnlInfoWidth 300
    // and a 5-pixel handle the designed width is 300 + 400 + 5 + 20 = 725.
    const int panels = std::min(pnlInfoWidth, tagFields) + splitter_->handleWidth() +
                       pnl_main->minimumSizeHint().width();
    setMinimumWidth(std::max({designed, panels, statusBar()->minimumSizeHint().width()}));
}

// ---- entries wired here ----

void TForm1::wireMenuEntries() {
    // Connects the named action to the slot if it exists; a missing name is skipped without a
    // message.
    auto on = [this](const char* name, auto slot) {
        if (auto* a = findChild<QAction*>(QString::fromUtf8(name)))
            connect(a, &QAction::triggered, this, slot);
    };
    on("zumFavoritenOrdnerwechseln2", [this] { ac_zumFavoritenOrdnerExecute(); });
}

void TForm1::ac_zumFavoritenOrdnerExecute() {
    // The favourites folder is the user's own choice, asked for the first time and again
    // when the chosen folder is gone.
    QString folder =
        iniString(SettingsKeys::kDirectories, SettingsKeys::kFavoritesDirectory, QString());
    // A blank setting or a path that is no longer a directory both bring up the folder dialog,
    // which starts in MusicDirectory.
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
        folder =
            QFileDialog::getExistingDirectory(this, tx(Tx::ChooseFavoritesFolder), MusicDirectory);
        // A cancelled dialog returns an empty string; nothing is stored and no folder opens.
        if (folder.isEmpty())
            return;
        setIniString(SettingsKeys::kDirectories, SettingsKeys::kFavoritesDirectory, folder);
    }
    // Opens the stored folder straight away, or the newly chosen one once it has been saved.
    openFolder(folder);
}

