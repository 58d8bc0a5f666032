// The tag panel: the left side of the main window with the large cover, the tag fields and
// the save button, plus the small cover that the window places among its controls. It fills
// the fields for a title, remembers which file they belong to, saves them into that file,
// and runs the cover menu, the thumbnail's fold and the web-shop cover search.
#pragma once

#include "tags/TagPanel.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;

class TTagPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTagPanel(QWidget* parent = nullptr);

    // The small cover in its frame; the window puts it beside the transport controls.
    QFrame* smallCover() const { return PanelCover; }
    // The cover view's context menu (add, remove, copy, paste a picture).
    QMenu* coverMenu() const { return coverMenu_; }
    // The width the panel returns to when the thumbnail unfolds it.
    int designedWidth() const { return pnlInfoWidth_; }

    // Clears and refills the panel and the cover for a file (ShowPicture). Other file
    // types leave the panel empty and disabled. Any unsaved edit is dropped.
    void showTitle(const QString& path);
    // The list's selection now stands on path (empty: no row). byUser is a click or a key in
    // the list; other changes (the track advance, a loaded list) keep unsaved edits of
    // another file on screen until they are saved or the user picks a row.
    void followSelection(const QString& path, bool byUser);
    // A title started playing: the panel (as followSelection) and the running title line.
    void titleOpened(const QString& path);
    // An audio CD track row: row text as the playlist shows it, the disc's album, year and
    // genre, and the track's length in bytes of CD audio. The panel stays disabled.
    void showCdTrack(const QString& rowText, const QString& album, const QString& year,
                     const QString& genre, qint64 lengthBytes);
    // Every field, the genre selection, both cover views and the file they belonged to;
    // the panel is disabled.
    void clearfrm_TagInfo();
    // Shows the current file again (after a cover change, a normalisation, ...).
    void refreshCover();
    // Opens the web shop's cover search for a title in the browser.
    void searchCover(const QString& path);
    // The fields as shown, for a rip that takes what the user typed.
    PanelFields fieldsForRip() const { return shownFields(); }
    // Cover commands and the thumbnail are off while a batch owns the window.
    void setCommandsEnabled(bool on);

    // The running title line's text (show_IdTagLabel). For a CD row give its text.
    void show_IdTagLabel(const QString& path, const QString& cdRowText = QString());
    QString runningTitle() const { return runningTitle_; }

    // Appends the genre file's lines to the genre list, with the messages when it fails.
    void AddGenres(const QString& path);
    // The tag transfer after a conversion, with the panel showing the source's fields.
    bool transferTags(const QString& inputFile, const QString& outputFile);

    // Handlers, public so that the window and tests can run them as the user would.
    void btn_saveClick();
    void BildhinzufuegenClick();
    void Bildentfernen1Click();
    void BildinZwischenablagekopieren1Click();
    void BildausZwischenablageeinfgen1Click();
    void IMG_smallClick();

    // The file the fields belong to; a save writes there and nowhere else.
    QString currentFile() const { return currentFile_; }
    // The user changed a field since the panel was filled.
    bool hasUnsavedEdit() const { return edited_; }
    // The picture the large view shows (the placeholder when the file has none).
    // The shown picture at its full size (decoded when first asked for).
    QImage bigCover() const;
    bool showsPlaceholder() const { return placeholder_; }

    // Hooks into the rest of the program; each has a working default.
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QUrl& url)> openUrl;
    std::function<QString()> pickPictureFile;
    // A recording or conversion is running: cover commands then do nothing.
    std::function<bool()> isBusy = [] { return false; };
    // Called before the file is rewritten, so that playback can let go of it.
    std::function<void(const QString& path)> releaseFile = [](const QString&) {};
    std::function<void()> focusPlaylist = [] {};
    // The thumbnail was clicked: the window stores the selected row ("itemindex").
    std::function<void()> storeSelectedRow = [] {};

signals:
    void runningTitleChanged(const QString& text);
    void saved(const QString& path);

private:
    void buildFields();
    void buildCoverMenu();
    void watchEdits();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showFields(const PanelFields& f);
    PanelFields shownFields() const;
    void showCover(const QByteArray& bytes);
    void setCovers(const QImage& image);
    QImage placeholder() const;
    void afterCoverChange();
    void setRunningTitle(const QString& text);

    QLabel* Img_BigCover = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLineEdit* edTagTitel = nullptr;
    QLineEdit* edInterpret = nullptr;
    QLineEdit* edAlbuminterpret = nullptr;
    QLineEdit* edAlbum = nullptr;
    QLineEdit* edJahr = nullptr;
    QLineEdit* edTrack = nullptr;
    QComboBox* cbGenre = nullptr;
    QLineEdit* edKommentar = nullptr;
    QLineEdit* edLaenge = nullptr;
    QLineEdit* edBitrate = nullptr;
    QLabel* lbVBR = nullptr;
    QLineEdit* edKomponist = nullptr;
    QLineEdit* edCopyright = nullptr;
    QPushButton* btn_save = nullptr;
    QFrame* PanelCover = nullptr;
    QLabel* Img_small = nullptr;
    QMenu* coverMenu_ = nullptr;

    QString currentFile_;
    QString runningTitle_;
    // The shown picture's file bytes; its full-size decode is made only for the clipboard.
    QByteArray coverBytes_;
    mutable QImage bigImage_;
    // What the views show: the picture decoded at the size they need, or the placeholder.
    QImage shownImage_;
    bool placeholder_ = false;
    bool edited_ = false;
    // Set while the panel itself writes into the fields, so that only the user's changes
    // count as edits.
    bool filling_ = false;
    int pnlInfoWidth_ = 320;
};
