/*
 * A dialog that edits one sign text of up to three rich-text parts, or the D-Day form, keeping the
 * layout record `Layout`, the spin boxes and `m_model` in step. Layout changes run from
 * `switchLayout` through `startEmpty`, `applyKindControls` and `ApplyCountAndSize` to
 * `SetEditLayout`, which places the parts, the side picture and a blank preview. `m_updating` is
 * raised whenever code sets controls itself, so the handlers that check it ignore those changes.
 * Saving runs `QuerySave`, then `goOnAfterSaveAnswer`, then `NSaveClick` or `NSaveAsClick`, then
 * `writeText`, then `commitText`. `LoadTextFile` reads the record and every part file before it
 * touches the editor.
 */
#include "content/formtext.h"

#include "common/keyboardback.h"
#include "common/modalseam.h"
#include "common/reporter.h"
#include "common/savelog.h"
#include "common/setup.h"
#include "content/formseting.h"
#include "content/formtextposition.h"
#include "content/textfileset.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "platform/atomicfile.h"
#include "platform/filesetcommit.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "platform/shownname.h"
#include "schedule/stschitem.h"
#include "schedule/bitmapfile.h"
#include "schedule/picturefile.h"
#include "schedule/rtfcharset.h"
#include "schedule/rtfreader.h"
#include "schedule/textimage.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using TextLayout::SignColour;

namespace {

using TextLayout::ButtonColours;

// Searches the four button colours in order and returns the first match. A colour that is not
// among them maps to index 3, so the last button gets the mark. For example, a colour equal to
// ButtonColours[1] gives 1.
int buttonIndex(SignColour c)
{
    for (int i = 0; i < 4; ++i) {
        if (ButtonColours[i] == c)
            return i;
    }
    return 3;
}

} // namespace

// The model is sized from the configured module width and height. Font substitutions are installed
// before the widgets are built. m_building is cleared only after FormCreate, so a laBackClick
// during building skips SetEditLayout.
TFormText::TFormText(QWidget *owner, const TextEditorContext &context)
    : QDialog(owner), m_context(context), m_model(context.setup.ModuleWidth, context.setup.ModuleHeight)
{
    setObjectName(QStringLiteral("FormText"));
    TFormTextImage::installFontSubstitutions();
    buildDesign();
    FormCreate();
    m_building = false;
}

TFormText::~TFormText() = default;

int TFormText::moduleWidth() const
{
    return m_model.moduleWidth();
}

int TFormText::moduleHeight() const
{
    return m_model.moduleHeight();
}

// Read from the spin box rather than from Layout, so it reflects any value not yet applied.
int TFormText::pageCount() const
{
    return UpDownCnt->value();
}

int TFormText::sideSize() const
{
    return UpDownSize->value();
}

// Fills the kind and font lists, then resets the file name, backgrounds and colour marks, and lays
// out an empty normal form. selectionChanged runs last so the toolbar matches part 0.
void TFormText::FormCreate()
{
    const FLanguage &lang = m_context.language;
    // The layout list: its items name their kinds; which exist depends on the settings.
    cdFormKind->addItem(lang.text(Caption::FormTextFormItem1), int(fkNormal));
    // Each item's data is its kind number, so findData(kind) finds its row. A kind that is not
    // added here has no row, which LoadTextFile and switchLayout fall back from. With FormWidth 2
    // and ShowImageText on, the list holds three kinds.
    if (m_context.setup.ShowImageText)
        cdFormKind->addItem(lang.text(Caption::FormTextFormItem2), int(fkImgText));
    if (m_context.setup.FormWidth > 1)
        cdFormKind->addItem(lang.text(Caption::FormTextFormItem3), int(fkTextText));
    if (m_context.setup.FormWidth > 2)
        cdFormKind->addItem(lang.text(Caption::FormTextFormItem4), int(fkTextTextText));

    // The font list: the Korean faces the text files name first, then the
    // faces of this system, each with the character set it writes in.
    QStringList faces = {QStringLiteral("굴림"), QStringLiteral("굴림체"), QStringLiteral("돋움"),
                         QStringLiteral("돋움체"), QStringLiteral("바탕"),  QStringLiteral("바탕체"),
                         QStringLiteral("궁서"), QStringLiteral("궁서체")};
    // System families are sorted case-insensitively and appended only when not already listed, so
    // each face appears once and the listed faces stay on top.
    QStringList system = QFontDatabase::families();
    system.sort(Qt::CaseInsensitive);
    for (const QString &f : std::as_const(system)) {
        if (!faces.contains(f))
            faces << f;
    }
    // The item data is the face's character set; FontNameChange reads it back when the face is
    // picked.
    for (const QString &f : std::as_const(faces))
        FontName->addItem(f, TextLayout::charsetOfFont(f));

    // Takes the parent's font when there is a parent; otherwise it keeps its own.
    setFont(parentWidget() ? parentWidget()->font() : font());
    SetFileName(DefaultName);
    FilePath.clear();
    // All three parts get a black background before any layout is computed.
    for (int i = 0; i < 3; ++i)
        showBackground(i, Qt::black);
    markFontButton(SignColour::Yellow);
    markBackButton(SignColour::Black);
    NWordWrap->setChecked(true);
    switchLayout(fkNormal);
    ActivePart = 0;
    selectionChanged(0);
}

// ---------------------------------------------------------------------------
// Layout

QList<int> TFormText::partsInUse() const
{
    return m_model.partsInUse();
}

// Each part is cleared with its signals blocked, so no change handler sees the clearing. Each part
// also gets the empty-part font and format, so the first character typed has a font. Layout
// returns to a default record and the side picture and image name are dropped. FilePath is left
// untouched here.
void TFormText::startEmpty()
{
    SetFileName(DefaultName);
    for (int i = 0; i < 3; ++i) {
        QTextEdit *edit = m_parts[size_t(i)];
        const QSignalBlocker quiet(edit);
        edit->clear();
        edit->document()->setDefaultFont(TextEditorModel::emptyPartFont());
        edit->setCurrentCharFormat(TextEditorModel::emptyPartFormat());
        edit->document()->setModified(false);
        showBackground(i, TextEditorModel::emptyPartBackground());
    }
    Layout = _STTextForm{};
    m_model.setSidePicture(QImage());
    Edit5->clear();
    m_layoutChanged = false;
}

void TFormText::switchLayout(int kind)
{
    // Every kind switch empties the parts; a D-Day form is left first so its picture and flag are
    // gone before the new kind starts.
    startEmpty();
    if (m_model.dday())
        leaveDDay();
    // An Img|Text starts with a black side picture of the proposed side's width.
    const TextLayout::KindRule rule = m_model.startKind(kind);
    // startKind returns the kind actually used together with its part count and side limits;
    // Layout takes these rather than the requested kind.
    Layout.FormKind = quint8(rule.kind);
    Layout.PartCount = quint8(rule.partCount);
    {
        // Set with signals blocked so cdFormKindClick is not re-entered. If the kind has no row,
        // the row index falls back to 0.
        const QSignalBlocker quiet(cdFormKind);
        const int index = cdFormKind->findData(rule.kind);
        cdFormKind->setCurrentIndex(qMax(0, index));
    }
    {
        m_updating = true;
        // The maximum is set before the value, so a proposed side larger than the previous maximum
        // is not clamped down.
        UpDownSize->setMaximum(rule.sideMaximum);
        UpDownCnt->setValue(1);
        UpDownSize->setValue(rule.sideProposed);
        UpDownX->setValue(0);
        UpDownY->setValue(0);
        m_updating = false;
    }
    // ActivePart is taken from the model after the controls are set, because Img|Text has no part
    // 0 to edit.
    applyKindControls();
    ActivePart = m_model.firstPart();
    ApplyCountAndSize();
}

// Pages and side are enabled only where the kind's rule allows them, and never in D-Day. The
// labels follow their spin boxes' enabled state, and the image bar shows only for kinds whose rule
// has one.
void TFormText::applyKindControls()
{
    const TextLayout::KindRule rule = TextLayout::kindRule(m_model.kind(), moduleWidth());
    UpDownCnt->setEnabled(rule.pagesEnabled && !m_model.dday());
    UpDownSize->setEnabled(rule.sideEnabled && !m_model.dday());
    for (const char *name : {"Label6"})
        findChild<QLabel *>(QLatin1String(name))->setEnabled(UpDownCnt->isEnabled());
    findChild<QLabel *>(QStringLiteral("Label7"))->setEnabled(UpDownSize->isEnabled());
    ToolBar4->setVisible(rule.imageBar && !m_model.dday());
    ToolBar3->setVisible(!m_model.dday());
}

// Returns true without asking when no part in use holds text and nothing has changed. A third
// button is offered only when something changed; otherwise the button text is empty. After a
// change, the first answer saves and the second discards. Without a change, only the first answer
// goes on.
bool TFormText::confirmEmptyingForNewForm()
{
    // A form of another kind starts with empty parts: the user is told so
    // before, not after, and a changed text can still be saved first.
    bool anyText = false;
    for (int i : partsInUse())
        anyText = anyText || !m_parts[size_t(i)]->document()->isEmpty();
    const bool changed = anyPartChanged();
    if (!anyText && !changed)
        return true;
    const FLanguage &lang = m_context.language;
    const QString what = lang.isKorean() ? QStringLiteral("폼을 바꾸면 지금 문안이 지워집니다.")
                                         : QStringLiteral("Changing the form empties the text.");
    const QString question = changed ? lang.message(1)
                                     : (lang.isKorean() ? QStringLiteral("저장된 파일은 그대로 있습니다. 폼을 바꾸시겠습니까?")
                                                        : QStringLiteral("The saved file stays as it is. Change the form?"));
    MessageBoxRequest r = questionBox(what + QStringLiteral("\r\n") + question, lang.messageButton(1),
                                      lang.messageButton(2), changed ? lang.messageButton(3) : QString());
    // The box is sized to the longer line plus 4 characters; lines of 30 and 40 characters give
    // 44.
    r.chars = int(qMax(what.size(), question.size())) + 4;
    r.lines = 4;
    const int answer = m_context.reporter.showMessageBox(r);
    return changed ? goOnAfterSaveAnswer(answer) : answer == MbFirst;
}

// On refusal, the list is put back to the model's current kind with signals blocked, so nothing is
// emptied.
void TFormText::cdFormKindClick(int kind)
{
    if (!confirmEmptyingForNewForm()) {
        // The list keeps showing the kind the text has.
        const QSignalBlocker quiet(cdFormKind);
        cdFormKind->setCurrentIndex(qMax(0, cdFormKind->findData(m_model.kind())));
        return;
    }
    switchLayout(kind);
}

void TFormText::ApplyCountAndSize()
{
    // sideFor may give back a smaller side than the spin box holds. In that case the maximum is
    // lowered to it and the value follows, both under m_updating. For example, if the spin box
    // holds 10 and sideFor gives 6, both the maximum and the value become 6. In this dialog only
    // switchLayout raises the maximum again.
    const int side = m_model.sideFor(UpDownSize->value());
    if (side != UpDownSize->value()) {
        m_updating = true;
        UpDownSize->setMaximum(side);
        UpDownSize->setValue(side);
        m_updating = false;
    }
    // Layout stores the counts as bytes, so the spin box ranges must stay within 0..255.
    Layout.FormCount = quint8(UpDownCnt->value());
    Layout.SideFormSize = quint8(UpDownSize->value());
    SetEditLayout();
}

void TFormText::SetEditLayout()
{
    // All positions come from the model's geometry for the current control values; the copy in
    // m_geometry keeps the last layout applied.
    const TextLayout::EditGeometry g = m_model.geometry(values());
    m_geometry = g;

    {
        m_updating = true;
        // Layout offsets are shown clamped to ±MaxShift, while Layout itself keeps its stored
        // value.
        UpDownX->setValue(qBound(-TextLayout::MaxShift, int(Layout.ColPos), TextLayout::MaxShift));
        UpDownY->setValue(qBound(-TextLayout::MaxShift, int(Layout.RowPos), TextLayout::MaxShift));
        m_updating = false;
    }
    for (int i = 0; i < 3; ++i) {
        QTextEdit *edit = m_parts[size_t(i)];
        edit->setGeometry(g.partX[size_t(i)], TextLayout::PanelBorder, g.partWidth[size_t(i)], g.partHeight);
        edit->setVisible(g.partShown[size_t(i)]);
    }
    // The side picture is cropped from its top-left corner to the side width and part height.
    // Without a picture, nothing is shown in that place.
    if (g.sideShown && !m_model.sidePicture().isNull()) {
        const int shown = g.sideWidth;
        DDayImage->setPixmap(QPixmap::fromImage(m_model.sidePicture().copy(0, 0, shown, g.partHeight)));
        DDayImage->setGeometry(g.partX[0], TextLayout::PanelBorder, shown, g.partHeight);
        DDayImage->show();
    } else {
        DDayImage->hide();
    }
    Panel1->resize(g.panelWidth, g.panelHeight);
    // The canvas is at least the minimum client width, and the panel is centred on it. For
    // example, a minimum of 400 and a panel of 300 give a canvas of 400 with the panel's left edge
    // at 50.
    const int canvasWidth = qMax(g.minClientWidth, g.panelWidth + 8);
    const int panelLeft = qMax(0, (canvasWidth - g.panelWidth) / 2);
    Panel1->move(panelLeft, 2);
    ImagePreview->setGeometry(panelLeft + 2, 2 + g.panelHeight + 5, g.previewWidth, g.previewHeight);
    // The scroll widget's height is 2 pixels, the panel, a 5-pixel gap, the preview and 6 more
    // pixels. This matches the preview's position set just above.
    Panel2->widget()->resize(canvasWidth, 2 + g.panelHeight + 5 + g.previewHeight + 6);

    // The preview starts as the parts' backgrounds.
    showPreview(m_model.blankPreview(g));

    setMinimumWidth(g.minClientWidth);
    // Only visible tool bars count, so hiding ToolBar3 or ToolBar4 lowers the minimum height.
    const int barsHeight = ToolBarMain->sizeHint().height() + ToolBar->sizeHint().height()
                           + ToolBar1->sizeHint().height() + ToolBar2->sizeHint().height()
                           + (ToolBar3->isVisible() ? ToolBar3->sizeHint().height() : 0)
                           + (ToolBar4->isVisible() ? ToolBar4->sizeHint().height() : 0);
    setMinimumHeight(barsHeight + 2 * g.partHeight + 4 * TextLayout::PanelBorder + 10 + 30);
    if (width() < g.minClientWidth)
        resize(g.minClientWidth, height());
}

void TFormText::showPreview(const QImage &image)
{
    // The image is kept in m_preview, and the label is sized to it exactly.
    m_preview = image;
    ImagePreview->setPixmap(QPixmap::fromImage(image));
    ImagePreview->resize(image.size());
}

// Only the title and FileName change. FilePath is left as it is, so a name that differs from
// FilePath sends NSaveClick to Save As.
void TFormText::SetFileName(const QString &name)
{
    FileName = name;
    setWindowTitle(m_context.language.text(Caption::FormTextCaption) + QStringLiteral(" - ")
                   + shownName(QFileInfo(name).fileName()));
}

void TFormText::showApplyButton()
{
    // Finds the toolbar action whose widget is SBCheck and makes it visible; the other actions are
    // untouched.
    for (QAction *a : ToolBar2->actions()) {
        if (ToolBar2->widgetForAction(a) == SBCheck)
            a->setVisible(true);
    }
}

// True only after SBCheckClick; exiting, or a save that fails or is cancelled, clears it.
bool TFormText::applied() const
{
    return SBCheck->isChecked();
}

// ---------------------------------------------------------------------------
// Colours

void TFormText::showBackground(int part, const QColor &colour)
{
    // The model records the colour first, because saved records and selectionChanged read it from
    // there. The editor shows it as both Base and Window.
    m_model.setBackground(part, colour);
    QTextEdit *edit = m_parts[size_t(part)];
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    // Text that carries no colour of its own shows in the part's yellow, as it is saved.
    p.setColor(QPalette::Text, TextLayout::colourOf(SignColour::Yellow));
    edit->setPalette(p);
}

void TFormText::markFontButton(SignColour colour)
{
    // Exactly one label shows "F": the one buttonIndex chooses.
    for (int i = 0; i < 4; ++i)
        laF[size_t(i)]->setText(i == buttonIndex(colour) ? QStringLiteral("F") : QString());
}

void TFormText::markBackButton(SignColour colour)
{
    for (int i = 0; i < 4; ++i)
        laB[size_t(i)]->setText(i == buttonIndex(colour) ? QStringLiteral("B") : QString());
}

void TFormText::laFontClick(SignColour colour)
{
    // The foreground is merged into the active part's current format, so it applies to the
    // selection or to the text typed next.
    markFontButton(colour);
    const QColor c = TextLayout::colourOf(colour);
    setCharFormat([&](QTextCharFormat &f) { f.setForeground(c); });
}

void TFormText::laBackClick(SignColour colour)
{
    markBackButton(colour);
    // ActivePart is clamped, so a value outside 0..2 colours part 0 or part 2.
    showBackground(qBound(0, ActivePart, 2), TextLayout::colourOf(colour));
    // The background is part of the text: it counts as a change.
    m_parts[size_t(qBound(0, ActivePart, 2))]->document()->setModified(true);
    // During construction the layout is computed later, by switchLayout.
    if (!m_building)
        SetEditLayout();
}

// ---------------------------------------------------------------------------
// Formatting

QTextEdit *TFormText::activeEdit() const
{
    // Outside 0..2 there is no active editor, and every formatting and editing command then does
    // nothing.
    return ActivePart >= 0 && ActivePart <= 2 ? m_parts[size_t(ActivePart)] : nullptr;
}

void TFormText::setCharFormat(const std::function<void(QTextCharFormat &)> &change)
{
    QTextEdit *edit = activeEdit();
    if (!edit)
        return;
    // A fresh format holds only the properties that change sets, so the merge leaves every other
    // property as it was.
    QTextCharFormat f;
    change(f);
    edit->mergeCurrentCharFormat(f);
}

void TFormText::selectionChanged(int part)
{
    // Controls are set under m_updating, so the font, size and alignment handlers do not write the
    // values back into the text.
    m_updating = true;
    ActivePart = part;
    QTextEdit *edit = m_parts[size_t(part)];
    const QTextCharFormat f = edit->currentCharFormat();
    // Any weight from DemiBold up counts as bold.
    ToolButtonBold->setChecked(f.fontWeight() >= QFont::DemiBold);
    ToolButtonItalic->setChecked(f.fontItalic());
    ToolButtonUnderline->setChecked(f.fontUnderline());
    // The file's point size is preferred. Otherwise the pixel size is converted at 96 pixels per
    // inch, so 16 px shows as 12 points.
    double points = f.doubleProperty(TextFileSet::FilePointsProperty);
    if (points <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    if (points > 0)
        FontSize->setEditText(QString::number(qRound(points)));
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        FontName->setEditText(families.first());
    // Right wins over centre, and anything else, including justified text, shows as left.
    const Qt::Alignment a = edit->alignment() & Qt::AlignHorizontal_Mask;
    (a & Qt::AlignRight ? AlignRight : a & Qt::AlignHCenter ? AlignCenter : AlignLeft)->setChecked(true);
    markBackButton(TextLayout::signColourOf(m_model.background(part)));
    m_updating = false;
}

void TFormText::FontNameChange(const QString &family)
{
    if (m_updating)
        return;
    // Only exact names from the list are applied, with the character set stored on that list item.
    const int index = FontName->findText(family, Qt::MatchExactly);
    if (index < 0)
        return; // a typed name that is not a font here
    const int charset = FontName->itemData(index).toInt();
    setCharFormat([&](QTextCharFormat &f) {
        f.setProperty(RtfCharset::Property, charset);
        f.setFontFamilies({family});
    });
}

void TFormText::FontSizeChange()
{
    if (m_updating)
        return;
    // A field that does not parse changes nothing. Otherwise the field is rewritten with the
    // parsed number.
    const std::optional<int> size = TextLayout::fontSizeFromField(FontSize->currentText());
    if (!size)
        return;
    FontSize->setEditText(QString::number(*size));
    // Both the pixel size used for display and the points kept in the file are set, so
    // selectionChanged reads the points back.
    setCharFormat([&](QTextCharFormat &f) {
        f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(*size));
        f.setProperty(TextFileSet::FilePointsProperty, double(*size));
    });
}

void TFormText::AlignClick(Qt::Alignment alignment)
{
    QTextEdit *edit = activeEdit();
    // Ignored while selectionChanged is setting the buttons; otherwise the toolbar would realign
    // the text.
    if (m_updating || !edit)
        return;
    edit->setAlignment(alignment);
}

void TFormText::NFontClick()
{
    QTextEdit *edit = activeEdit();
    if (!edit)
        return;
    // The dialog starts on the selection's font: its face as this system has
    // it, its size in the points the file keeps.
    const QTextCharFormat current = edit->currentCharFormat();
    QFont initial = current.font();
    const QStringList families = current.fontFamilies().toStringList();
    // A face the system lacks is replaced by the family Qt resolves for it, so the dialog opens on
    // a face it can show.
    if (!families.isEmpty()) {
        // A face of the text files that this system has under another name.
        const QString shown = QFontDatabase::hasFamily(families.first()) ? families.first()
                                                                          : QFontInfo(QFont(families.first())).family();
        initial.setFamilies({shown});
    }
    double points = current.doubleProperty(TextFileSet::FilePointsProperty);
    if (points <= 0 && current.hasProperty(QTextFormat::FontPixelSize))
        points = current.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    if (points > 0)
        initial.setPointSizeF(points);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, this);
    if (ok) {
        // Only what the user changed is written: an OK without a change
        // leaves the text as it was.
        QTextCharFormat f;
        // Each attribute is compared with the dialog's starting font and written only when it
        // differs. The character set travels with a new family.
        if (chosen.family() != initial.family()) {
            f.setFontFamilies({chosen.family()});
            f.setProperty(RtfCharset::Property, TextLayout::charsetOfFont(chosen.family()));
        }
        if (chosen.bold() != initial.bold())
            f.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
        if (chosen.italic() != initial.italic())
            f.setFontItalic(chosen.italic());
        if (chosen.underline() != initial.underline())
            f.setFontUnderline(chosen.underline());
        if (chosen.strikeOut() != initial.strikeOut())
            f.setFontStrikeOut(chosen.strikeOut());
        // Sizes are compared fuzzily, so a rounding difference alone is not written.
        if (chosen.pointSizeF() > 0 && !qFuzzyCompare(chosen.pointSizeF(), initial.pointSizeF())) {
            f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(chosen.pointSizeF()));
            f.setProperty(TextFileSet::FilePointsProperty, chosen.pointSizeF());
        }
        if (!f.isEmpty())
            edit->mergeCurrentCharFormat(f);
    }
    // Focus goes back to the part whether the dialog was accepted or cancelled.
    edit->setFocus();
}

// ---------------------------------------------------------------------------
// Editing: the clipboard only when the user asks for it.

void TFormText::NCutClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->cut();
}

void TFormText::NCopyClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->copy();
}

void TFormText::NPasteClick()
{
    QTextEdit *edit = activeEdit();
    if (!edit)
        return;
    // Taken before pasting: the selection start is where the pasted text begins, and the caret
    // afterwards is where it ends. Only that range is fitted.
    const int from = edit->textCursor().selectionStart();
    edit->paste();
    // Pasted text, plain or rich, comes in the part's font and in colours the sign shows.
    if (TextFileSet::fitToSign(edit->document(), from, edit->textCursor().position()))
        tellColoursChanged();
}

void TFormText::keepPartFont(QTextEdit *edit)
{
    // An emptied part forgets its font: the next character typed must not be
    // without one (it would be black, and saved in the automatic colour).
    if (edit->textCursor().hasSelection())
        return;
    // missingPartFont gives an empty format when nothing is missing, and then nothing is merged.
    const QTextCharFormat missing = TextFileSet::missingPartFont(edit->currentCharFormat());
    if (!missing.isEmpty())
        edit->mergeCurrentCharFormat(missing);
}

void TFormText::tellColoursChanged()
{
    const QString text = m_context.language.isKorean()
                             ? QStringLiteral("전광판이 표시할 수 없는 글자색이나 배경색은 전광판에 보이는 색(빨강, 초록, 노랑 또는 검정)으로 바꾸었습니다.")
                             : QStringLiteral("Text or background colours the sign cannot show were changed to the colours it shows (red, green, yellow or black).");
    errorBox(text);
}

void TFormText::NUndoClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->undo();
}

void TFormText::NFindClick()
{
    if (!activeEdit())
        return;
    bool ok = false;
    // Cancelling or entering nothing searches nothing.
    const QString text = QInputDialog::getText(this, QStringLiteral("찾기"), QStringLiteral("찾을 내용:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty())
        findInActivePart(text);
}

bool TFormText::findInActivePart(const QString &text)
{
    QTextEdit *edit = activeEdit();
    if (!edit || text.isEmpty())
        return false;
    const QTextCursor current = edit->textCursor();
    // The search starts after the current selection, or at the document start when nothing is
    // selected. Since a hit is selected, repeating the search moves on. Past the last hit, nothing
    // is found and the search does not wrap.
    const int start = current.hasSelection() ? current.selectionEnd() : 0;
    const QTextCursor found = edit->document()->find(text, start, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    edit->setFocus();
    edit->setTextCursor(found);
    return true;
}

// Only the active part's wrapping changes; the other parts keep theirs.
void TFormText::NWordWrapClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->setLineWrapMode(NWordWrap->isChecked() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TFormText::NTopClick()
{
    // Changing a window flag hides a visible window in Qt, so a shown dialog is shown again.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, NTop->isChecked());
    if (shown)
        show();
}

void TFormText::NTemplateClick(int which)
{
    // The middle and small board sizes are never set: every template lays
    // the text out on the configured board.
    NNewClick();
    // Template 2 uses 11 points; every other template uses 9.
    const int points = which == 2 ? 11 : 9;
    QTextEdit *one = m_parts[0];
    QTextCursor all(one->document());
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(points));
    f.setProperty(TextFileSet::FilePointsProperty, double(points));
    // The size goes to all of part 0 and to its current format, so text typed next also gets it.
    all.mergeCharFormat(f);
    one->mergeCurrentCharFormat(f);
    // The template alone does not count as a change to be saved.
    one->document()->setModified(false);
    FontSize->setEditText(QString::number(points));
    FontSize->setVisible(which != 2);
    // The template checks are kept exclusive.
    for (int i = 0; i < 3; ++i)
        NTemplate[size_t(i)]->setChecked(i == which);
}

bool TFormText::eventFilter(QObject *watched, QEvent *event)
{
    // The paste shortcut in any part is taken over, so pasted text is fitted to the sign colours.
    // Returning true stops the editor's own paste.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_parts[size_t(i)]) {
                ActivePart = i;
                NPasteClick();
                return true;
            }
        }
    }
    // Focus entering a part makes it the active part and syncs the toolbar to it.
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_parts[size_t(i)])
                selectionChanged(i);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The save question and closing

bool TFormText::anyPartChanged() const
{
    // Parts not in use are ignored, so leftover edits in a hidden part never prompt a save.
    if (m_layoutChanged)
        return true;
    for (int i : partsInUse()) {
        if (m_parts[size_t(i)]->document()->isModified())
            return true;
    }
    return false;
}

void TFormText::clearModified()
{
    for (QTextEdit *edit : m_parts)
        edit->document()->setModified(false);
    m_layoutChanged = false;
}

// Returns true at once when nothing changed. Otherwise it asks save, discard or cancel, and the
// answer decides.
bool TFormText::QuerySave()
{
    if (!anyPartChanged())
        return true;
    const FLanguage &lang = m_context.language;
    MessageBoxRequest r;
    r.text = QStringLiteral("\r\n") + lang.message(1) + QStringLiteral("\r\n");
    r.button1 = lang.messageButton(1);
    r.button2 = lang.messageButton(2);
    r.button3 = lang.messageButton(3);
    r.chars = int(lang.message(1).size()) + 4;
    r.lines = 3;
    r.buttons = 3;
    return goOnAfterSaveAnswer(m_context.reporter.showMessageBox(r));
}

bool TFormText::goOnAfterSaveAnswer(int answer)
{
    // The first answer saves, and goes on only if the save worked.
    if (answer == MbFirst) {
        // Only a save that worked lets the text go.
        if (NSaveClick())
            return true;
        SBCheck->setChecked(false);
        return false;
    }
    // The second answer discards the changes and goes on.
    if (answer == MbSecond)
        return true;
    // Any other answer stops, and the cleared SBCheck makes applied() false.
    SBCheck->setChecked(false);
    return false;
}

QString TFormText::unsavedWork() const
{
    // An empty string means there is nothing to save. Otherwise it names the text's file, or marks
    // the text as new.
    if (!anyPartChanged())
        return QString();
    return m_context.language.either("text ", "문안 ")
           + (FileName.isEmpty() ? m_context.language.either("(new)", "(새 문안)") : QFileInfo(FileName).fileName());
}

// Closing goes on only when QuerySave agrees.
void TFormText::reject()
{
    // Nobody is there to answer at an unattended shut-down: the text stays as it is.
    if (ModalSeam::unattendedShutdown() || QuerySave())
        QDialog::reject();
}

void TFormText::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing goes to the part the commands act on.
    m_parts[size_t(qBound(0, ActivePart, 2))]->setFocus();
}

void TFormText::SBExitClick()
{
    // Cleared before closing, so an exit never reads as applied.
    SBCheck->setChecked(false);
    reject();
}

void TFormText::SBCheckClick()
{
    // Set before QuerySave, because a failed or cancelled save clears it again. Accepted only when
    // the text was saved or discarded.
    SBCheck->setChecked(true);
    if (QuerySave())
        QDialog::accept();
}

// ---------------------------------------------------------------------------
// Files

QString TFormText::chooseFile(bool save, const QString &title, const QString &folder, const QString &filter,
                              const QString &suggested)
{
    ModalSeam::FileRequest request;
    request.save = save;
    request.title = title;
    request.folder = folder;
    request.filter = filter;
    request.suggestedName = suggested;
    // An answer from ModalSeam is used without any dialog. Only otherwise is a real file dialog
    // shown, while a KeyboardBack is alive.
    if (const std::optional<QString> answer = ModalSeam::answerFile(request))
        return *answer;
    const KeyboardBack back;
    // Qt's own overwrite question is off, because NSaveAsClick asks through confirmOverwrite.
    if (save)
        return QFileDialog::getSaveFileName(this, title, folder + QLatin1Char('/') + suggested, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

void TFormText::errorBox(const QString &text)
{
    m_context.reporter.showMessageBox(oneButtonBox(text, m_context.language.messageButton(4)));
}

TextEditorModel::Values TFormText::values() const
{
    // A snapshot of the controls; the model turns it into the geometry, the record and the saved
    // files.
    TextEditorModel::Values v;
    v.pages = UpDownCnt->value();
    v.side = UpDownSize->value();
    v.colPos = UpDownX->value();
    v.rowPos = UpDownY->value();
    v.imageName = Edit5->text();
    return v;
}

_STTextForm TFormText::currentRecord()
{
    return m_model.record(values());
}

QImage TFormText::renderText(bool noShift)
{
    const _STTextForm record = currentRecord();
    TFormTextImage renderer(moduleWidth(), moduleHeight(), m_context.folders.ExeDir, &m_context.reporter);
    renderer.setLayoutRecord(record, m_model.dday());
    // The parts go through the same rich text the files hold.
    if (!m_model.dday() && record.FormKind != fkImgText)
        readRichText(TextFileSet::richTextOf(*m_parts[0]->document()), renderer.part(0));
    if (record.PartCount > 1)
        readRichText(TextFileSet::richTextOf(*m_parts[1]->document()), renderer.part(1));
    if (record.PartCount > 2)
        readRichText(TextFileSet::richTextOf(*m_parts[2]->document()), renderer.part(2));
    return renderer.renderBitmap(record, noShift);
}

void TFormText::caretToStart()
{
    // Puts the caret at the start of the model's first part in use.
    QTextEdit *edit = m_parts[size_t(m_model.firstPart())];
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::Start);
    edit->setTextCursor(c);
}

bool TFormText::writeText(const QString &lagPath)
{
    QString name = Edit5->text();
    // A name that is too long is only warned about; the save still goes on.
    if (m_model.imageNameTooLong(name)) {
        const FLanguage &lang = m_context.language;
        const QString text = QStringLiteral("\r\n") + lang.message(52) + QStringLiteral("\r\n\r\n") + lang.message(53)
                             + QStringLiteral("\r\n");
        m_context.reporter.showMessageBox(oneButtonBox(text, lang.messageButton(4), int(lang.message(53).size()) - 2, 5));
    }
    const _STTextForm record = currentRecord();
    std::array<QByteArray, 3> texts;
    // Part 0 always gets its text, and the others only up to PartCount, so PartCount 2 fills parts
    // 0 and 1 and leaves part 2 empty.
    for (int i = 0; i < 3; ++i) {
        if (i == 0 || i < record.PartCount)
            texts[size_t(i)] = TextFileSet::richTextOf(*m_parts[size_t(i)]->document());
    }
    // The rendered bitmap is saved with the text files, and the leftovers that saveLeaves names
    // are handed to the commit.
    return commitText(m_model.saveFiles(lagPath, record, texts, encodeBmp24(renderText(false))),
                      m_model.saveLeaves(lagPath, record), record);
}

bool TFormText::saveDDay()
{
    // D-Day always saves to one fixed file in the data folder, and only part 1's text is written.
    const QString path = m_context.folders.path(m_context.folders.DataDir + QLatin1String(FileSetNaming::DDayPart));
    const _STTextForm record = currentRecord();
    return commitText(m_model.ddaySaveFiles(path, record, TextFileSet::richTextOf(*m_parts[1]->document()),
                                            encodeBmp24(renderText(false))),
                      {}, record);
}

bool TFormText::commitText(const QList<FileContent> &files, const QStringList &leaving, const _STTextForm &record)
{
    // The save log is always reported. Any outcome other than a plain save is shown, even one that
    // still counts as saved.
    const CommitResult saved = commitFileSet(files, leaving);
    reportSaveLog(saved.log, m_context.reporter, m_context.language);
    // Saved with an old file left over is saved: the new files are the text.
    if (saved.outcome != CommitResult::Outcome::Saved)
        errorBox(commitOutcomeText(saved, m_context.language));
    if (!saved)
        return false;
    // Layout takes the saved record only on success.
    Layout = record;
    caretToStart();
    return true;
}

bool TFormText::NSaveClick()
{
    if (m_model.dday()) {
        if (!saveDDay())
            return false;
        clearModified();
        return true;
    }
    // A new text, or one whose name differs from its path, goes through Save As.
    if (FileName != FilePath || FilePath.isEmpty())
        return NSaveAsClick();
    if (!writeText(FileName))
        return false;
    clearModified();
    return true;
}

bool TFormText::confirmOverwrite(const QString &path)
{
    // Looked up without regard to case, so a file that differs only in case counts as existing.
    if (!QFileInfo::exists(ProgramFolder::findCaseInsensitive(path)))
        return true;
    const FLanguage &lang = m_context.language;
    const QString question = lang.isKorean()
                                 ? QFileInfo(path).fileName() + QStringLiteral(" 문안이 이미 있습니다. 바꾸시겠습니까?")
                                 : QFileInfo(path).fileName() + QStringLiteral(" already exists. Replace it?");
    MessageBoxRequest r;
    r.text = QStringLiteral("\r\n") + question + QStringLiteral("\r\n");
    r.button1 = lang.messageButton(1);
    r.button2 = lang.messageButton(2);
    r.chars = int(question.size()) + 4;
    r.lines = 3;
    r.buttons = 2;
    return m_context.reporter.showMessageBox(r) == MbFirst;
}

bool TFormText::NSaveAsClick()
{
    if (m_model.dday()) {
        if (!saveDDay())
            return false;
        clearModified();
        return true;
    }
    const WorkingFolders &f = m_context.folders;
    // The suggested name starts with height by width, so a 16-high, 96-wide board suggests
    // "16x96-".
    const QString suggested = QStringLiteral("%1x%2-").arg(m_context.setup.ModuleHeight).arg(m_context.setup.ModuleWidth);
    QString chosen = chooseFile(true, m_context.language.either("Text Data File Save", "문안 파일 저장"), f.path(f.TextDir),
                                QStringLiteral("Text File (*.lag);;All files (*.*) (*.lag)"), suggested);
    if (chosen.isEmpty())
        return false;
    // A name without a suffix gets ".lag".
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".lag");
    if (!confirmOverwrite(chosen))
        return false;
    if (!writeText(chosen))
        return false;
    // The name and path change only after the files were written.
    SetFileName(chosen);
    FilePath = chosen;
    clearModified();
    return true;
}

void TFormText::NNewClick()
{
    // A refused save question leaves the text as it is.
    if (!QuerySave())
        return;
    switchLayout(fkNormal);
}

void TFormText::NOpenClick()
{
    if (!QuerySave())
        return;
    const WorkingFolders &f = m_context.folders;
    const QString chosen =
        chooseFile(false, m_context.language.either("Select Text Data", "문안 선택"), f.path(f.TextDir),
                   QStringLiteral("Text File (*.lag);;D-Day File (DDay.lag2);;All files (*.*) (*.lag)"), QString());
    if (chosen.isEmpty())
        return;
    // The D-Day file is recognised only by its name, ignoring case.
    const bool dday = QFileInfo(chosen).fileName().compare(QStringLiteral("DDay.lag2"), Qt::CaseInsensitive) == 0;
    // A failed load leaves the editor as it was and shows why.
    if (!LoadTextFile(chosen, dday)) {
        errorBox(m_lastError);
        return;
    }
    m_parts[size_t(m_model.firstPart())]->setFocus();
}

void TFormText::loadSidePicture(const QString &path, bool cut)
{
    // Wraps a bare path as a found file, so both overloads share one loader.
    FoundFile chosen;
    chosen.state = FoundFile::State::Found;
    chosen.path = path;
    loadSidePicture(chosen, cut);
}

void TFormText::loadSidePicture(const FoundFile &file, bool cut)
{
    const bool korean = m_context.language.isKorean();
    // Instead of loading, a folder that cannot be read is reported on the status line, and the
    // form gets no picture.
    if (file.folderUnreadable()) {
        m_context.reporter.showStatus(file.folderText(korean, m_context.folders.ExeDir), 1);
        m_model.setSidePicture(QImage());
        return;
    }
    const QString &path = file.path;
    const int heightPx = moduleHeight() * TextLayout::ModulePx;
    // Decoded only as far as the board's size.
    const PictureFile::Picture read = PictureFile::load(path, QSize(moduleWidth() * TextLayout::ModulePx, heightPx));
    const QImage &pic = read.image;
    if (pic.isNull()) {
        // No picture shows black; one that is there but cannot be read is told.
        if (read.refusal != ReadableFile::Refusal::Missing)
            m_context.reporter.showStatus(read.problemText(QFileInfo(path).fileName(), korean), 1);
        m_model.setSidePicture(QImage());
        return;
    }
    // When cut, at least one module column is left for the text: a 12-module board allows a
    // picture of 11 modules.
    const int width = cut ? qMin(pic.width(), (moduleWidth() - 1) * TextLayout::ModulePx) : pic.width();
    // The placed picture is always board-high on black, so a shorter picture leaves black below it
    // and a taller one is cropped.
    QImage placed(qMax(0, width), heightPx, QImage::Format_RGB32);
    placed.fill(Qt::black);
    QPainter p(&placed);
    p.drawImage(0, 0, pic.convertToFormat(QImage::Format_RGB32), 0, 0, width, qMin(pic.height(), heightPx));
    p.end();
    m_model.setSidePicture(placed);
}

void TFormText::SpeedButtonPathClick()
{
    const WorkingFolders &f = m_context.folders;
    const QString chosen = chooseFile(false, m_context.language.either("Select Image File", "그림 파일 선택"), f.path(f.ImageDir),
                                      QStringLiteral("Image File (*.bmp);;All files (*.*) (*.bmp)"), QString());
    if (chosen.isEmpty())
        return;
    // Read as the side part will use it: only the board's part is decoded.
    const PictureFile::Picture picture = PictureFile::load(
        chosen, QSize(moduleWidth() * TextLayout::ModulePx, moduleHeight() * TextLayout::ModulePx));
    // The picture is checked before anything changes, so a bad choice leaves the form as it was.
    if (!picture.ok()) {
        errorBox(picture.refusal == ReadableFile::Refusal::Missing
                     ? chosen + QStringLiteral(": no such file")
                     : picture.problemText(chosen, m_context.language.isKorean()));
        return;
    }
    Edit5->setText(QFileInfo(chosen).fileName());
    loadSidePicture(chosen, true);
    // A new picture counts as a change to part 1.
    m_parts[1]->document()->setModified(true);
    m_updating = true;
    // The side becomes the picture's width in whole modules, rounded down and at least 1.
    // ApplyCountAndSize may then lower it.
    UpDownSize->setValue(qMax(1, m_model.sidePicture().width() / TextLayout::ModulePx));
    m_updating = false;
    ApplyCountAndSize();
}

// Record values are clamped to the controls' ranges. The offsets pass through qint16, so a stored
// 0xFFFE reads as -2. In D-Day the side comes from the picture width rather than the record.
void TFormText::applyRecordControls(const _STTextForm &record)
{
    m_updating = true;
    UpDownCnt->setValue(qBound(1, int(record.FormCount), UpDownCnt->maximum()));
    if (!m_model.dday())
        UpDownSize->setValue(qBound(1, int(record.SideFormSize), UpDownSize->maximum()));
    UpDownX->setValue(qBound(-TextLayout::MaxShift, int(qint16(record.ColPos)), TextLayout::MaxShift));
    UpDownY->setValue(qBound(-TextLayout::MaxShift, int(qint16(record.RowPos)), TextLayout::MaxShift));
    m_updating = false;
    // Layout takes the clamped values, so it matches what the controls show.
    Layout.FormCount = quint8(UpDownCnt->value());
    Layout.SideFormSize = quint8(m_model.dday() ? m_model.sidePicture().width() / TextLayout::ModulePx : UpDownSize->value());
    Layout.ColPos = UpDownX->value();
    Layout.RowPos = UpDownY->value();
}

bool TFormText::LoadTextFile(const QString &fileName, bool dDay)
{
    // The steps run in order: find the record, read it, then read every part, and only then change
    // the editor. Any failure before the editor changes leaves it untouched and leaves the reason
    // in m_lastError.
    m_lastError.clear();
    // A folder that cannot be read is said so: its files are not "missing",
    // and a new record must not go in beside one it hides.
    const std::optional<QString> rbcFound =
        ProgramFolder::lookUp(withExtension(fileName, QStringLiteral(".rbc")), &m_lastError);
    if (!rbcFound)
        return false;
    const QString rbcPath = *rbcFound;
    // A record that is there but no regular file (or too large) is not
    // replaced: the text is not opened, and the user is told why.
    ReadableFile::Refusal recordRefusal = ReadableFile::Refusal::None;
    auto readRecord = [&](_STTextForm &out) {
        ReadableFile file(rbcPath, ReadableFile::Kind::Record);
        // A record that is missing or unreadable returns false with no message, and the text opens
        // without it. Any other refusal sets m_lastError, which stops the load.
        const QByteArray bytes = file.read(_STTextForm::Size);
        if (file.failed()) {
            recordRefusal = file.refusal();
            if (recordRefusal != ReadableFile::Refusal::Missing && recordRefusal != ReadableFile::Refusal::Unreadable)
                m_lastError = file.message(m_context.language.isKorean());
            return false;
        }
        out = _STTextForm::parse(bytes);
        return true;
    };
    // A text without its record: say so, and give it a record of the text as
    // it is now shown, so the schedule and the sign data read the same layout.
    auto writeMissingRecord = [&] {
        // The record is written from the layout now shown. A failed write is reported on the
        // status line, and the load still goes on.
        m_context.reporter.showStatus(m_context.language.message(54), 1);
        FileProblem failed;
        if (!writeFileAtomically(rbcPath, currentRecord().serialize(), failed))
            m_context.reporter.showStatus(
                m_context.language.message(54) + QStringLiteral(" ") + fileNotSavedText(failed, m_context.language), 1);
    };
    // Every part file is read before the editor changes: a text that cannot be
    // opened leaves the editor, its caption and its file name as they were.
    std::array<QByteArray, 3> partBytes;
    auto readParts = [&](const QList<int> &parts) {
        for (int i : parts) {
            // The first part that cannot be found or read stops the load, with the reason in
            // m_lastError.
            const std::optional<QString> path = ProgramFolder::lookUp(TextFileSet::partPath(fileName, i), &m_lastError);
            if (!path || !TextFileSet::readPart(*path, &partBytes[size_t(i)], &m_lastError))
                return false;
        }
        return true;
    };
    // Colours the sign cannot show are shown as it shows them, and the user hears of it.
    auto showParts = [&](const QList<int> &parts) {
        bool changed = false;
        for (int i : parts) {
            // Returns whether any part's colours had to be fitted to the sign.
            TextFileSet::showPart(partBytes[size_t(i)], m_parts[size_t(i)]->document());
            if (TextFileSet::fitToSign(m_parts[size_t(i)]->document()))
                changed = true;
        }
        return changed;
    };
    auto afterColours = [&](const QList<int> &parts, bool changed) {
        if (!changed)
            return;
        // Runs after clearModified, so fitted colours count as a change and the user is asked to
        // save them.
        for (int i : parts)
            m_parts[size_t(i)]->document()->setModified(true);
        tellColoursChanged();
    };

    _STTextForm record;
    const bool recordRead = readRecord(record);
    // Only a record error that gives a reason stops the load here.
    if (!m_lastError.isEmpty())
        return false;
    if (dDay) {
        if (!readParts({1}))
            return false;
        // The D-Day form is left and entered again, so its picture is reloaded.
        if (m_model.dday())
            leaveDDay();
        enterDDay();
        FilePath = fileName;
        bool backChanged = false;
        if (recordRead) {
            // The stored background is shown as the nearest sign colour. A stored colour that is
            // not a sign colour counts as changed.
            showBackground(1, TextLayout::colourOf(TextLayout::signColourOf(record.BackColor2)));
            backChanged = !TextLayout::isSignColour(record.BackColor2);
            applyRecordControls(record);
        } else {
            showBackground(1, Qt::black);
        }
        SetFileName(FilePath);
        const bool changed = showParts({1});
        ActivePart = 1;
        markFontButton(SignColour::Yellow);
        clearModified();
        ApplyCountAndSize();
        // The missing record is written after the layout is applied, so it describes the form now
        // shown.
        if (!recordRead)
            writeMissingRecord();
        afterColours({1}, changed || backChanged);
        SBPreviewClick();
        return true;
    }

    if (!recordRead) {
        // What a text without a record most likely is: one part over the board.
        record = m_model.recordlessLayout();
    }
    // A kind the list does not offer (or no kind at all) opens as the first item.
    int kind = record.FormKind;
    // The kind falls back to the list's first row when it has no row.
    if (cdFormKind->findData(kind) < 0)
        kind = cdFormKind->itemData(0).toInt();
    const TextLayout::KindRule rule = TextLayout::kindRule(kind, moduleWidth());
    QList<int> parts;
    // Img|Text reads only part 1. Other kinds read parts 0 up to their count, so three parts read
    // 0, 1 and 2.
    if (rule.kind == fkImgText) {
        parts = {1};
    } else {
        for (int i = 0; i < rule.partCount; ++i)
            parts << i;
    }
    if (!readParts(parts))
        return false;

    FilePath = fileName;
    // switchLayout resets the caption to the default name, so the caption is set again after it.
    switchLayout(kind);
    SetFileName(FilePath);
    const bool changed = showParts(parts);
    if (m_model.kind() == fkImgText) {
        QString image = record.ImageName;
        // Trailing spaces are trimmed from the stored image name.
        while (image.endsWith(u' '))
            image.chop(1);
        Edit5->setText(image);
        m_model.setSidePicture(QImage());
        // Only a bare file name is looked for, in the image folder. If no picture comes of it, a
        // black side of the recorded width is used, clamped to 1..sideMaximum.
        if (isBareFileName(image)) {
            const WorkingFolders &f = m_context.folders;
            loadSidePicture(ProgramFolder::locate(f.ExeDir + f.ImageDir + QLatin1Char('/') + image), true);
        }
        if (m_model.sidePicture().isNull()) {
            m_model.setBlackSidePicture(qBound(1, int(record.SideFormSize), rule.sideMaximum));
        }
    }
    const std::array<QColor, 3> backs = {record.BackColor1, record.BackColor2, record.BackColor3};
    // Backgrounds follow the same colour rule as the text.
    bool backChanged = false;
    for (int i = 0; i < 3; ++i) {
        showBackground(i, TextLayout::colourOf(TextLayout::signColourOf(backs[size_t(i)])));
        // Only colours from a real record count as changed; the layout made for a recordless text
        // does not.
        backChanged = backChanged || (recordRead && !TextLayout::isSignColour(backs[size_t(i)]));
    }
    applyRecordControls(record);
    Layout.FormKind = quint8(m_model.kind());
    Layout.PartCount = quint8(rule.partCount);
    Layout.ImageName = Edit5->text();
    Layout.BackColor1 = m_model.background(0);
    Layout.BackColor2 = m_model.background(1);
    Layout.BackColor3 = m_model.background(2);
    clearModified();
    ActivePart = m_model.firstPart();
    markFontButton(SignColour::Yellow);
    markBackButton(TextLayout::signColourOf(m_model.background(ActivePart)));
    // The final layout runs after Layout and the controls hold the record's values.
    SetEditLayout();
    if (!recordRead)
        writeMissingRecord();
    afterColours(parts, changed || backChanged);
    // SetEditLayout left a blank preview, so the text is rendered now.
    SBPreviewClick();
    return true;
}

// ---------------------------------------------------------------------------
// D-Day form

void TFormText::enterDDay()
{
    m_model.setDDay(true);
    NDDay->setChecked(true);
    // D-Day has two parts, and part 1 is the one edited.
    Layout.PartCount = 2;
    const WorkingFolders &f = m_context.folders;
    // A missing picture leaves the form without one: part 2 takes the board.
    loadSidePicture(ProgramFolder::locate(f.ExeDir + f.SysDir + QStringLiteral("/DDay.bmp")), false);
    // The side width in whole modules is clamped to 0..255 to fit its byte; a missing picture
    // gives 0.
    Layout.SideFormSize = quint8(qBound(0, m_model.sidePicture().width() / TextLayout::ModulePx, 255));
    applyKindControls();
    ActivePart = 1;
    SetEditLayout();
    caretToStart();
}

// Only the D-Day state is dropped. The callers follow with switchLayout or enterDDay to set the
// layout.
void TFormText::leaveDDay()
{
    m_model.setDDay(false);
    NDDay->setChecked(false);
    m_model.setSidePicture(QImage());
    applyKindControls();
}

void TFormText::NDDayClick()
{
    // Entering D-Day asks nothing.
    if (!m_model.dday()) {
        enterDDay();
        return;
    }
    // Leaving asks the save question first, then starts an empty normal form.
    if (!QuerySave())
        return;
    leaveDDay();
    switchLayout(fkNormal);
}

// ---------------------------------------------------------------------------
// Preview and the two dialogs

void TFormText::SBPreviewClick()
{
    showPreview(renderText(false));
}

// Called live by the position dialog. Layout keeps the values as given, while the spin boxes show
// them clamped. The change counts toward the save question, and the preview is redrawn.
void TFormText::setPosition(int colPos, int rowPos)
{
    Layout.ColPos = colPos;
    Layout.RowPos = rowPos;
    m_updating = true;
    UpDownX->setValue(qBound(-TextLayout::MaxShift, colPos, TextLayout::MaxShift));
    UpDownY->setValue(qBound(-TextLayout::MaxShift, rowPos, TextLayout::MaxShift));
    m_updating = false;
    m_layoutChanged = true;
    SBPreviewClick();
}

void TFormText::NPositionClick()
{
    // The text is rendered without its offsets, so the dialog can show where each position puts
    // it.
    TFormTextPosition dialog(this, renderText(true), currentRecord(), moduleWidth(), moduleHeight(),
                             [this](int x, int y) { setPosition(x, y); });
    dialog.exec();
}

void TFormText::NSetingClick()
{
    _STTextForm record = currentRecord();
    TFormSeting dialog(this, moduleWidth(), record);
    // A cancelled dialog changes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int kind = TextLayout::kindOfSetingIndex(dialog.kindIndex());
    // The save question comes only after the settings are accepted; refusing it keeps the current
    // text.
    if (!QuerySave())
        return;
    // The new kind starts empty. The dialog's page count and side are then applied, and
    // ApplyCountAndSize may lower the side to fit.
    switchLayout(kind);
    m_updating = true;
    UpDownCnt->setValue(dialog.pageCount());
    UpDownSize->setValue(dialog.sideSize());
    m_updating = false;
    ApplyCountAndSize();
}
