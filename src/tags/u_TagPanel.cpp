/*
 * A Qt widget that shows and edits one file's tags next to a playlist: a form of line edits, an
 * editable genre box, a large cover with a context menu and a small clickable cover. showTitle is
 * the central path: it clears everything, reads the file and fills fields and covers. Saves and
 * cover commands write to the file and then reload through showTitle. filling_ marks programmatic
 * changes so that only user typing sets edited_, which followSelection uses to keep unsaved edits
 * on screen. The message box, URL opener and picture dialog are held in replaceable function
 * members set in the constructor.
 */
#include "tags/u_TagPanel.h"

#include "base/Paths.h"
#include "base/Texts.h"
#include "tags/CoverArt.h"
#include "tags/TagTransfer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <numeric>
#include <tuple>

namespace {

// Returns the same pointer so that creating and naming a widget fit into one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

// The pixels are packed RGB with a stride of width*3. copy() gives the image its own buffer, since
// a QImage built on external data keeps pointing into rgb.pixels.
QImage toImage(const RgbImage& rgb) {
    return QImage(reinterpret_cast<const uchar*>(rgb.pixels.constData()), rgb.width, rgb.height,
                  rgb.width * 3, QImage::Format_RGB888)
        .copy();
}

// Qt scan lines are padded to four bytes, so each row copies only width*3 bytes; for a width of 5
// that is 15 of the 16 bytes in each line.
RgbImage toRgb(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    RgbImage rgb;
    rgb.width = img.width();
    rgb.height = img.height();
    const int row = img.width() * 3;
    rgb.pixels.reserve(qsizetype(row) * img.height());
    for (int y = 0; y < img.height(); ++y)
        rgb.pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), row);
    return rgb;
}

// A null label is ignored and a null image clears the label. A label that has no size yet scales
// to 225x225, keeping the aspect ratio.
void setPicture(QLabel* label, const QImage& image) {
    if (!label)
        return;
    if (image.isNull()) {
        label->clear();
        return;
    }
    const QSize box = label->size().isEmpty() ? QSize(225, 225) : label->size();
    label->setPixmap(
        QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

// The menu is built after the fields because it connects to Img_BigCover, and watchEdits needs the
// line edits to exist.
TTagPanel::TTagPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnl_Info"));
    // A plain widget subclass draws the style sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(pnlInfoWidth_);
    buildFields();
    buildCoverMenu();
    watchEdits();

    // Defaults for the replaceable hooks; the messages use the application name as their title.
    showMessage = [this](const QString& text) {
        QMessageBox::information(window(), QApplication::applicationName(), text);
    };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    pickPictureFile = [this] {
        return QFileDialog::getOpenFileName(
            window(), QString(), QDir::homePath(),
            QString::fromUtf8("Alle unterstützten Formate (*.jpg *.jpeg)"));
    };
}

void TTagPanel::buildFields() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);

    Img_BigCover = named(new QLabel(this), "Img_BigCover");
    Img_BigCover->setFixedHeight(291);
    Img_BigCover->setAlignment(Qt::AlignCenter);
    // Right clicks raise customContextMenuRequested, which buildCoverMenu turns into the cover
    // menu; setCommandsEnabled switches this off.
    Img_BigCover->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(Img_BigCover);

    ScrollBox1 = named(new QScrollArea(this), "ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    auto* box = named(new QWidget, "TagBox");
    auto* form = new QFormLayout(box);
    form->setContentsMargins(2, 2, 2, 2);
    const auto caption = [box](const char* name, const QString& text) {
        return named(new QLabel(text, box), name);
    };
    // Creates a line edit on the tag box and adds it to the form with its caption.
    const auto field = [&](const char* labelName, const QString& text, const char* editName) {
        auto* e = named(new QLineEdit(box), editName);
        form->addRow(caption(labelName, text), e);
        return e;
    };
    edTagTitel = field("Label1", QStringLiteral("Titel"), "edTagTitel");
    edInterpret = field("Label2", QStringLiteral("Interpret"), "edInterpret");
    edAlbuminterpret = field("Label3", QStringLiteral("Album-Interpret"), "edAlbuminterpret");
    edAlbum = field("Label4", QStringLiteral("Album"), "edAlbum");
    edJahr = field("Label5", QStringLiteral("Jahr"), "edJahr");
    edTrack = field("Label6", QStringLiteral("Track"), "edTrack");
    cbGenre = named(new QComboBox(box), "cbGenre");
    cbGenre->setEditable(true);
    // Entry 0 is the shown title's genre; the genre file's names follow it.
    cbGenre->addItem(QString());
    form->addRow(caption("Label7", QStringLiteral("Genre")), cbGenre);
    edKommentar = field("Label8", QStringLiteral("Kommentar"), "edKommentar");
    edLaenge = field("Label9", QString::fromUtf8("Länge"), "edLaenge");
    edLaenge->setReadOnly(true);
    edBitrate = named(new QLineEdit(box), "edBitrate");
    edBitrate->setReadOnly(true);
    // The label starts as "const" and is later overwritten with the vbr text by showFields.
    lbVBR = caption("lbVBR", QStringLiteral("const"));
    auto* bitrateRow = new QHBoxLayout;
    bitrateRow->addWidget(edBitrate);
    bitrateRow->addWidget(lbVBR);
    form->addRow(caption("Label10", QStringLiteral("Bitrate")), bitrateRow);
    edKomponist = field("Label11", QStringLiteral("Komponist"), "edKomponist");
    edCopyright = field("Label12", QStringLiteral("Copyright"), "edCopyright");
    btn_save = named(new QPushButton(QStringLiteral("speichern"), box), "btn_save");
    form->addRow(QString(), btn_save);
    ScrollBox1->setWidget(box);
    v->addWidget(ScrollBox1, 1);
    connect(btn_save, &QPushButton::clicked, this, &TTagPanel::btn_saveClick);

    // Parented here until the window lays it out among its controls.
    PanelCover = named(new QFrame(this), "PanelCover");
    PanelCover->setFixedSize(70, 70);
    PanelCover->setFrameShape(QFrame::StyledPanel);
    auto* fl = new QVBoxLayout(PanelCover);
    fl->setContentsMargins(1, 1, 1, 1);
    Img_small = named(new QLabel(PanelCover), "Img_small");
    Img_small->setScaledContents(true);
    fl->addWidget(Img_small);
    // Both the small cover and its frame are filtered, so a click on either reaches IMG_smallClick
    // through eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(Img_small), static_cast<QWidget*>(PanelCover)}) {
        w->installEventFilter(this);
        w->setCursor(Qt::PointingHandCursor);
    }
}

void TTagPanel::buildCoverMenu() {
    coverMenu_ = named(new QMenu(this), "cover");
    // Each entry gives the action's object name, its UTF-8 menu text and the slot it triggers.
    const std::tuple<const char*, const char*, void (TTagPanel::*)()> entries[] = {
        {"Bildhinzufuegen", "Bild hinzufügen", &TTagPanel::BildhinzufuegenClick},
        {"Bildentfernen1", "Bild entfernen", &TTagPanel::Bildentfernen1Click},
        {"BildinZwischenablagekopieren1", "Bild in Zwischenablage kopieren",
         &TTagPanel::BildinZwischenablagekopieren1Click},
        {"BildausZwischenablageeinfgen1", "Bild aus Zwischenablage einfügen",
         &TTagPanel::BildausZwischenablageeinfgen1Click},
    };
    for (const auto& [name, text, handler] : entries) {
        QAction* a = named(coverMenu_->addAction(QString::fromUtf8(text)), name);
        connect(a, &QAction::triggered, this, handler);
    }
    connect(Img_BigCover, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { coverMenu_->popup(Img_BigCover->mapToGlobal(p)); });
}

// Length and bitrate are read-only and not watched; every other edit and the genre box set edited_
// unless the change comes from filling.
void TTagPanel::watchEdits() {
    const auto edit = [this] {
        if (!filling_)
            edited_ = true;
    };
    for (QLineEdit* e : {edTagTitel, edInterpret, edAlbuminterpret, edAlbum, edJahr, edTrack,
                         edKommentar, edKomponist, edCopyright})
        connect(e, &QLineEdit::textChanged, this, edit);
    connect(cbGenre, &QComboBox::currentTextChanged, this, edit);
}

void TTagPanel::setCommandsEnabled(bool on) {
    Img_small->setEnabled(on);
    // Without the custom policy no context menu request is raised, so the cover commands cannot be
    // reached from the large cover.
    Img_BigCover->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

// A release of any mouse button over either cover counts as a click and is consumed; other events
// go on as usual.
bool TTagPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == Img_small || watched == PanelCover)) {
        IMG_smallClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs under filling_ so the clearing does not count as an edit. The panel stays disabled until
// showTitle enables it for a file it edits. Index -1 empties the genre box's text but keeps its
// entries.
void TTagPanel::clearfrm_TagInfo() {
    const QScopedValueRollback<bool> guard(filling_, true);
    setEnabled(false);
    for (QLineEdit* e : {edTagTitel, edInterpret, edAlbuminterpret, edAlbum, edJahr, edTrack,
                         edKommentar, edLaenge, edBitrate, edKomponist, edCopyright})
        e->clear();
    cbGenre->setCurrentIndex(-1);
    bigImage_ = QImage();
    shownImage_ = QImage();
    coverBytes_.clear();
    placeholder_ = false;
    edited_ = false;
    currentFile_.clear();
    setPicture(Img_BigCover, QImage());
    setPicture(Img_small, QImage());
}

// The combo box is empty after showCdTrack, so entry 0 is created again here. With genre "Rock"
// and selectGenre false, entry 0 holds "Rock" but the box shows no text.
void TTagPanel::showFields(const PanelFields& f) {
    const QScopedValueRollback<bool> guard(filling_, true);
    const std::pair<QLineEdit*, const QString*> edits[] = {
        {edTagTitel, &f.title},     {edInterpret, &f.artist},   {edAlbuminterpret, &f.albumArtist},
        {edAlbum, &f.album},        {edJahr, &f.year},          {edTrack, &f.track},
        {edKommentar, &f.comment},  {edLaenge, &f.length},      {edBitrate, &f.bitrate},
        {edKomponist, &f.composer}, {edCopyright, &f.copyright}};
    for (const auto& [edit, text] : edits)
        edit->setText(*text);
    lbVBR->setText(f.vbr);
    if (cbGenre->count() == 0)
        cbGenre->addItem(QString());
    cbGenre->setItemText(0, f.genre);
    cbGenre->setCurrentIndex(f.selectGenre ? 0 : -1);
}

// The genre is the box's current text, so a typed genre is included; vbr and selectGenre keep
// their defaults.
PanelFields TTagPanel::shownFields() const {
    PanelFields f;
    const auto text = [](QLineEdit* e) { return e ? e->text() : QString(); };
    f.title = text(edTagTitel);
    f.artist = text(edInterpret);
    f.albumArtist = text(edAlbuminterpret);
    f.album = text(edAlbum);
    f.year = text(edJahr);
    f.track = text(edTrack);
    f.genre = cbGenre ? cbGenre->currentText() : QString();
    f.comment = text(edKommentar);
    f.length = text(edLaenge);
    f.bitrate = text(edBitrate);
    f.composer = text(edKomponist);
    f.copyright = text(edCopyright);
    return f;
}

// Language 2 uses the noPicture resource; every other language uses noCover.
QImage TTagPanel::placeholder() const {
    return QImage(effectiveLanguage(Language) == 2 ? QStringLiteral(":/tags/noPicture.png")
                                                   : QStringLiteral(":/tags/noCover.png"));
}

// Clearing coverBytes_ makes bigCover return this image as it is, with no lazy decode.
void TTagPanel::setCovers(const QImage& image) {
    bigImage_ = shownImage_ = image;
    coverBytes_.clear();
    setPicture(Img_BigCover, image);
    setPicture(Img_small, image);
}

// The full-size picture is decoded from coverBytes_ on the first call and kept in bigImage_. A
// failed decode leaves it null and is tried again on the next call.
QImage TTagPanel::bigCover() const {
    RgbImage rgb;
    if (bigImage_.isNull() && !coverBytes_.isEmpty() && coverart::decodeJpeg(coverBytes_, &rgb))
        bigImage_ = toImage(rgb);
    return bigImage_;
}

void TTagPanel::showCover(const QByteArray& bytes) {
    placeholder_ = !coverart::hasPictureData(bytes);
    if (placeholder_) {
        setCovers(placeholder());
        return;
    }
    // Only JPEG pictures are shown; anything else leaves both views empty. The picture is
    // decoded no larger than the bigger view shows it, so a large one costs little.
    const auto boxOf = [](const QLabel* l) {
        return !l || l->size().isEmpty() ? QSize(225, 225) : l->size();
    };
    // The larger of the two view sizes, each 225x225 while unsized; a 230x291 big view and a 68x68
    // small one give 230x291.
    const QSize box = boxOf(Img_BigCover).expandedTo(boxOf(Img_small));
    RgbImage rgb;
    if (!coverart::decodeJpegToFit(bytes, box.width(), box.height(), &rgb)) {
        setCovers(QImage());
        return;
    }
    shownImage_ = toImage(rgb);
    // The full-size image is dropped so that bigCover decodes it from coverBytes_ only when
    // copying or saving needs it.
    bigImage_ = QImage();
    coverBytes_ = bytes;
    setPicture(Img_BigCover, shownImage_);
    setPicture(Img_small, shownImage_);
}

// While the window is hidden nothing changes, not even currentFile_.
void TTagPanel::showTitle(const QString& file) {
    if (!window()->isVisible())
        return;
    // A copy: callers pass currentFile_ itself, which the clearing empties.
    const QString path = file;
    clearfrm_TagInfo();
    currentFile_ = path;
    const QString format = tagpanel::panelFormat(path);
    // A file the panel does not edit stays current but leaves the panel cleared and disabled.
    if (path.isEmpty() || format.isEmpty())
        return;
    setEnabled(true);
    TagFieldSet set;
    set.format = format;
    QString error;
    if (!readTagFieldSet(path, &set, &error) && format != QLatin1String("mp3"))
        showMessage(tagpanel::loadErrorText(path, effectiveLanguage(Language)));
    // Set again after the read, so the shown fields follow the extension's format whatever the
    // read left in it.
    set.format = format;
    showFields(tagpanel::fieldsFromSet(set));
    showCover(coverart::shownCover(set));
    btn_save->setEnabled(true);
}

void TTagPanel::followSelection(const QString& path, bool byUser) {
    // An unsaved edit stays with its file until it is saved or the user picks another row.
    if (edited_ && (!byUser || path == currentFile_))
        return;
    if (path.isEmpty())
        clearfrm_TagInfo();
    else
        showTitle(path);
}

// The running title is updated even when an unsaved edit keeps the panel on the old file.
void TTagPanel::titleOpened(const QString& path) {
    followSelection(path, false);
    show_IdTagLabel(path);
}

// Genre file entries are dropped and showFields recreates entry 0 with the disc's genre. Since the
// clearing empties currentFile_ and disables the panel, saving and cover commands return early for
// a CD track.
void TTagPanel::showCdTrack(const QString& rowText, const QString& album, const QString& year,
                            const QString& genre, qint64 lengthBytes) {
    clearfrm_TagInfo();
    const PanelFields f = tagpanel::cdTrackFields(rowText, album, year, genre, lengthBytes);
    {
        const QScopedValueRollback<bool> guard(filling_, true);
        cbGenre->clear();
    }
    showFields(f);
}

void TTagPanel::refreshCover() {
    showTitle(currentFile_);
}

void TTagPanel::searchCover(const QString& path) {
    if (isBusy())
        return;
    // Only the file name is searched for, without its folder.
    openUrl(coverart::coverSearchUrl(QFileInfo(path).fileName()));
}

void TTagPanel::setRunningTitle(const QString& text) {
    runningTitle_ = text;
    emit runningTitleChanged(text);
}

// A CD row text wins and is trimmed. Otherwise the running title is built from artist and title,
// or is the bare path for files the panel does not edit.
void TTagPanel::show_IdTagLabel(const QString& path, const QString& cdRowText) {
    if (!cdRowText.isEmpty()) {
        setRunningTitle(cdRowText.trimmed());
        return;
    }
    QString artist, title;
    if (tagpanel::readRunningTitle(path, &artist, &title))
        setRunningTitle(tagpanel::runningText(artist, title));
    else
        setRunningTitle(path);
}

void TTagPanel::AddGenres(const QString& path) {
    // A missing file gets a message naming it and the application path; a file that exists but
    // cannot be read gets the generic message.
    if (!QFileInfo::exists(path)) {
        showMessage(tagpanel::genreFileMissingText(path, AppPath));
        return;
    }
    QStringList lines;
    if (!tagpanel::readGenreFile(path, &lines)) {
        showMessage(tx(Tx::GenreFileNotFound));
        return;
    }
    // The names are appended after entry 0 and any earlier entries; the guard keeps this from
    // counting as an edit.
    const QScopedValueRollback<bool> guard(filling_, true);
    cbGenre->addItems(lines);
}

bool TTagPanel::transferTags(const QString& inputFile, const QString& outputFile) {
    const TagTransferResult r = ::transferTags(inputFile, outputFile);
    // Only a FLAC load failure is reported here; other errors are returned silently as written
    // false.
    if (r.loadFailed) {
        showMessage(r.error);
        return false;
    }
    // The panel shows the source afterwards, fields and cover of one file together.
    if (!r.source.format.isEmpty())
        followSelection(inputFile, false);
    return r.written;
}

void TTagPanel::btn_saveClick() {
    const QString format = tagpanel::panelFormat(currentFile_);
    if (format.isEmpty())
        return;
    // A copy, as the reload inside afterCoverChange clears currentFile_ before refilling it.
    const QString file = currentFile_;
    releaseFile(file);
    // Entry 0 holds the file's own genre as shown; saveRequest writes it back for Ogg and Opus
    // instead of the box's text.
    const QString entry0 = cbGenre->count() > 0 ? cbGenre->itemText(0) : QString();
    QString error;
    // On failure edited_ stays true, so selection changes still keep the edit on screen.
    if (!writeTagFieldSet(file, tagpanel::saveRequest(format, shownFields(), entry0), &error)) {
        // The edit stays on screen, so the user can try again.
        showMessage(error);
        return;
    }
    // The file's own picture goes to the clipboard and stays in the file as it is, so
    // repeated saves never recompress it. The placeholder only stands for a missing
    // picture: it goes neither into the file nor onto the clipboard.
    if (!placeholder_ && !bigCover().isNull())
        QApplication::clipboard()->setImage(bigCover());
    // Cleared before the reload so that later selections follow again; saved is emitted last, once
    // the panel shows the file as written.
    edited_ = false;
    show_IdTagLabel(file);
    afterCoverChange();
    emit saved(file);
}

// Reloads the file so the panel shows what was actually written; the playlist gets focus only when
// the window is visible.
void TTagPanel::afterCoverChange() {
    showTitle(currentFile_);
    if (window()->isVisible())
        focusPlaylist();
}

void TTagPanel::BildhinzufuegenClick() {
    if (tagpanel::panelFormat(currentFile_).isEmpty() || isBusy())
        return;
    const QString picture = pickPictureFile();
    // An empty name means the dialog was cancelled, and the file is left untouched.
    if (picture.isEmpty())
        return;
    TagPicture cover;
    QString error;
    if (!coverart::loadCoverFile(picture, &cover, &error)) {
        showMessage(error);
        return;
    }
    releaseFile(currentFile_);
    // WMA files take pictures from the clipboard only.
    if (!coverart::embedCover(currentFile_, cover.data, coverart::CoverOrigin::File, &error) &&
        tagpanel::panelFormat(currentFile_) != QLatin1String("wma"))
        showMessage(error);
    afterCoverChange();
}

// The file is released before removing; NoPicture returns with a message and no reload, while
// Failed shows the error and reloads anyway.
void TTagPanel::Bildentfernen1Click() {
    if (tagpanel::panelFormat(currentFile_).isEmpty() || isBusy())
        return;
    releaseFile(currentFile_);
    QString error;
    switch (coverart::removeCover(currentFile_, &error)) {
    case coverart::RemoveResult::NoPicture:
        showMessage(currentFile_ + QLatin1Char('\n') + tx(Tx::NoPictureToRemove));
        return;
    case coverart::RemoveResult::Failed:
        showMessage(error);
        break;
    case coverart::RemoveResult::Removed:
    case coverart::RemoveResult::NotHandled:
        break;
    }
    afterCoverChange();
}

// Copies the full-size picture rather than the scaled view; the placeholder is copied too when it
// is shown.
void TTagPanel::BildinZwischenablagekopieren1Click() {
    if (!bigCover().isNull())
        QApplication::clipboard()->setImage(bigCover());
}

void TTagPanel::BildausZwischenablageeinfgen1Click() {
    if (isBusy() || tagpanel::panelFormat(currentFile_).isEmpty())
        return;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return;
    // The clipboard image is converted to packed RGB and encoded as JPEG; an empty encoding stops
    // before the file is released.
    const QByteArray jpeg = coverart::encodeJpeg(toRgb(image));
    if (jpeg.isEmpty())
        return;
    releaseFile(currentFile_);
    QString error;
    if (!coverart::embedCover(currentFile_, jpeg, coverart::CoverOrigin::Clipboard, &error))
        showMessage(error);
    afterCoverChange();
}

void TTagPanel::IMG_smallClick() {
    if (isBusy() || currentFile_.isEmpty())
        return;
    // Toggles folding: a narrower panel opens to pnlInfoWidth_, and one exactly that wide folds to
    // 1 pixel.
    const int target = width() < pnlInfoWidth_ ? pnlInfoWidth_ : 1;
    if (width() > pnlInfoWidth_)
        return;
    if (auto* splitter = qobject_cast<QSplitter*>(parentWidget())) {
        // The splitter gives the freed width to the playlist and takes it back from it.
        setMinimumWidth(target == 1 ? 1 : 0);
        QList<int> sizes = splitter->sizes();
        const int i = splitter->indexOf(this);
        // Only the first other pane, index 1 or else 0, absorbs the change; sizes [800, 250] with
        // the panel at index 1 fold to [1049, 1].
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        sizes[i] = target;
        if (sizes.size() > 1)
            sizes[i == 0 ? 1 : 0] = total - target;
        splitter->setSizes(sizes);
    } else {
        setFixedWidth(target);
    }
    // The selected row is stored after each fold or unfold, even when the reload below is skipped.
    storeSelectedRow();
    // Folding is no reason to drop what the user typed.
    if (edited_)
        return;
    // If the reload leaves no shown picture, the previous small cover is put back so the thumbnail
    // does not go blank.
    const QImage small = shownImage_;
    showTitle(currentFile_);
    if (shownImage_.isNull() && !small.isNull())
        setPicture(Img_small, small);
}
