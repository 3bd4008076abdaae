#include "gui/widgets/textinput.h"

#include "config/appsettings.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/emojiurl.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace crv::gui {

namespace {

// A cut of `text` at `at` UTF-16 units that keeps a surrogate pair whole.
int wholeCut(const QString& text, int at)
{
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate() &&
        text.at(at - 1).isHighSurrogate())
        return at - 1;
    return at;
}

int fontHeight(const Font& font)
{
    return font.isNull() ? 0 : font->height;
}

// The modifier that turns Return into a line break; none for an unknown
// preference.
Qt::KeyboardModifier newLineModifier()
{
    switch (config::appSettings().newLineKey()) {
        case 0:
            return Qt::ControlModifier;
        case 1:
            return Qt::AltModifier;
        case 2:
            return Qt::ShiftModifier;
        default:
            return Qt::NoModifier;
    }
}

// The emoji sequence of the block that holds position, found the way the
// text is read when it is shown, that backward (before) or forward deletion
// at position touches: {start, end} in document positions, or {-1, -1}.
QPair<int, int> emojiAround(const QTextCursor& cursor, bool before)
{
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int at = cursor.position() - block.position();
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    for (const QChar* p = begin; p < end && p - begin <= at;) {
        int length = 0;
        if (emoji::find(p, end, &length) && length > 0) {
            const int start = int(p - begin);
            const int stop = start + length;
            if (before ? (start < at && at <= stop) : (start <= at && at < stop))
                return {block.position() + start, block.position() + stop};
            p += length;
        } else {
            ++p;
        }
    }
    return {-1, -1};
}

}  // namespace

TextInput::TextInput(QWidget* parent, const Color& textColor, const Color& baseColor,
                     const QString& caption, const Font& font, const Font& captionFont, int flags)
    : QTextEdit(parent),
      caption_(caption),
      font_(font),
      captionFont_(captionFont),
      flags_(flags),
      captionColor_(gui::style.placeholderText),
      minHeight_(gui::style.px8 + fontHeight(font)),
      maxHeight_(maximumHeight()),
      underlineInset_(gui::style.px1),
      captionGap_(gui::style.px8),
      captionDownOffset_(captionGap_ + underlineInset_),
      captionUpOffset_(captionDownOffset_ + fontHeight(font) + gui::style.px8 - gui::style.px2),
      captionOffset_(
          easeLinear, [this] { onCaptionOffsetChanged(); }, captionDownOffset_),
      focusLine_(
          easeLinear, [this] { viewport()->update(); }, 0)
{
    if (!font_.isNull())
        setFont(font_->font);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    document()->setDocumentMargin(0);
    connect(document(), &QTextDocument::contentsChanged, this,
            &TextInput::onDocumentContentsChanged);
    // Before the layout sees the change.
    connect(document(), &QTextDocument::contentsChange, this, &TextInput::onContentsChange);

    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Highlight, gui::style.accent->color);
    palette.setColor(QPalette::All, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::All, QPalette::Window, Qt::transparent);
    if (!textColor.isNull()) {
        palette.setColor(QPalette::All, QPalette::WindowText, textColor->color);
        palette.setColor(QPalette::All, QPalette::Text, textColor->color);
    }
    if (!baseColor.isNull())
        palette.setColor(QPalette::All, QPalette::Base, baseColor->color);
    setPalette(palette);

    captionLabel_ = new Label(this, caption_, (flags_ & CaptionAbove) ? captionFont_ : font_,
                              Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), 0, RVPixmap());
    captionLabel_->setColors(captionColor_);
    captionLabel_->setVisible(!caption_.isEmpty());
    iconLabel_ = new Label(this, QString(), Font(), Qt::AlignLeft | Qt::AlignVCenter, -1, QString(),
                           0, gui::style.pixmapCopy(icons::kMultiline));
    iconLabel_->setVisible(flags_ & MultilineIcon);

    captionOffset_.setValue((flags_ & CaptionAbove) ? captionUpOffset_ : captionDownOffset_);
    focusLine_.setValue(0);
    setAlignment(Qt::AlignLeft);
    updateHeight();
}

TextInput::~TextInput()
{
    disconnect(document(), nullptr, this, nullptr);
}

bool TextInput::isStatic() const
{
    return (flags_ & StaticCaption) && !(flags_ & CaptionAbove);
}

qint64 TextInput::durationFor(int distance) const
{
    if (width() <= 0)
        return 0;
    return qint64(std::lround(double(distance) * double(animationDuration_) / double(width())));
}

const Font& TextInput::currentCaptionFont() const
{
    return captionOffset_.isFinished() && captionOffset_.value() == captionDownOffset_
               ? font_
               : captionFont_;
}

void TextInput::onCaptionOffsetChanged()
{
    if (!captionLabel_)
        return;
    const int offset = captionOffset_.value();
    if (captionOffset_.isFinished()) {
        const Font& wanted = offset == captionDownOffset_ ? font_ : captionFont_;
        if (!wanted.isNull() && captionLabel_->font().data() != wanted.data())
            captionLabel_->setFont(wanted);
        if (flags_ & MultilineIcon)
            iconLabel_->setVisible(offset == captionUpOffset_);
    }
    captionLabel_->move(0, height() - offset - captionLabel_->height());
    iconLabel_->move(width() - iconLabel_->width() - gui::style.px8,
                     captionLabel_->y() + gui::style.px5);
}

void TextInput::setStyleFlags(int flags)
{
    if (flags_ == flags)
        return;
    flags_ = flags;
    if (flags_ & MultilineIcon)
        iconLabel_->setVisible(captionOffset_.value() == captionUpOffset_);
    else
        iconLabel_->hide();
    updateHeight();
    update();
}

void TextInput::setTextColor(const QColor& color, const Font& font)
{
    if (!font.isNull()) {
        font_ = font;
        setFont(font_->font);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, color);
    palette.setColor(QPalette::All, QPalette::Text, color);
    setPalette(palette);
    update();
}

void TextInput::setPlaceholderText(const QString& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    captionLabel_->setText(caption_);
    captionLabel_->setVisible(!caption_.isEmpty());
    update();
}

void TextInput::setCaptionColor(const Color& color)
{
    if (captionColor_.data() == color.data())
        return;
    captionColor_ = color;
    if (!error_ && !hasFocus())
        captionLabel_->setColors(captionColor_);
    update();
}

void TextInput::setLineColor(const QColor& color)
{
    if (lineColor_ != color) {
        lineColor_ = color;
        update();
    }
}

void TextInput::setMandatory(bool mandatory)
{
    if (mandatory_ != mandatory) {
        mandatory_ = mandatory;
        update();
    }
}

void TextInput::setError(bool on, const QString& text)
{
    if (on == error_)
        return;
    error_ = on;
    errorText_ = text;
    if (on) {
        QString message;
        if (!errorText_.isEmpty())
            message = errorText_;
        else if (mandatory_ && isEmpty())
            message = caption_ + tr(" is mandatory");
        else
            message = caption_ + tr(" is incorrect");
        const Font& used = currentCaptionFont();
        if (!used.isNull())
            message = used->metrics.elidedText(message, Qt::ElideRight, width());
        captionLabel_->setText(message);
        captionLabel_->setColors(gui::style.warningRed);
    } else {
        captionLabel_->setText(caption_);
        captionLabel_->setColors(hasFocus() ? gui::style.inputFocus : captionColor_);
    }
    update();
}

bool TextInput::isEmpty() const
{
    return document()->isEmpty();
}

void TextInput::insertNewLine()
{
    textCursor().insertText(QStringLiteral("\n"));
}

void TextInput::setHeightRange(int minHeight, int maxHeight)
{
    if (minHeight_ == minHeight && maxHeight_ == maxHeight)
        return;
    minHeight_ = minHeight;
    maxHeight_ = maxHeight;
    updateHeight();
}

void TextInput::setMaxLength(int length)
{
    if (maxLength_ == length)
        return;
    maxLength_ = length;
    const QString plain = toPlainText();
    if (maxLength_ > 0 && plain.size() > maxLength_) {
        setPlainText(plain.left(wholeCut(plain, maxLength_)));
        updateHeight();
    }
}

void TextInput::updateHeight()
{
    if (!(0 <= minHeight_ && minHeight_ < maxHeight_))
        return;
    const int d = int(std::ceil(document()->size().height()));
    int wanted = (flags_ & NoUnderline) ? d : d + gui::style.px8 + gui::style.px2;
    int top = 0;
    if (!caption_.isEmpty() && !isStatic()) {
        captionUpOffset_ = d + captionDownOffset_ + gui::style.px8 - gui::style.px2;
        if (flags_ & CaptionAbove) {
            captionOffset_.setValue(captionUpOffset_);
            top = captionLabel_->height() + gui::style.px8;
        } else if (captionOffset_.isFinished() && (hasFocus() || !isEmpty())) {
            // A raised floating caption follows the new text height.
            captionOffset_.setValue(captionUpOffset_);
        }
        wanted += top;
    }
    setViewportMargins(2, top, 0, -gui::style.px2);
    const int next = qBound(minHeight_, wanted, maxHeight_);
    if (next != height()) {
        resize(width(), next);
        emit heightChanged();
    }
}

void TextInput::onDocumentContentsChanged()
{
    if (error_ && !isEmpty())
        setError(false, QString());
    // The plain text has one character per document position but the last.
    if (maxLength_ > 0 && document()->characterCount() - 1 > maxLength_) {
        const QString plain = toPlainText();
        if (!previousEmpty_) {
            // What was just typed or pasted goes again in one edit: a
            // character at a time would come back here once per character.
            const int excess = int(plain.size()) - maxLength_;
            QTextCursor cursor = textCursor();
            const int end = cursor.position();
            int start = std::max(0, end - excess);
            if (start > 0 && start < plain.size() && plain.at(start).isLowSurrogate() &&
                plain.at(start - 1).isHighSurrogate())
                --start;
            // The cut belongs to the edit that went over the limit: one undo
            // takes both back, and no undo step ever leads over the limit.
            cursor.joinPreviousEditBlock();
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            if (const QString left = toPlainText(); left.size() > maxLength_) {
                cursor.setPosition(wholeCut(left, maxLength_));
                cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            cursor.endEditBlock();
            setError(true, caption_ + tr(" is limited to %1 chars").arg(maxLength_));
        } else {
            QTextCursor cursor(document());
            cursor.joinPreviousEditBlock();
            cursor.setPosition(wholeCut(plain, maxLength_));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            cursor.endEditBlock();
        }
    }
    previousEmpty_ = isEmpty();
    updateHeight();
    if (!(flags_ & CaptionAbove) && isEmpty() && !hasFocus() && width() > 0) {
        const qint64 d = qint64(std::lround(
            double(focusLine_.value()) * double(animationDuration_) / double(width()) + 0.5));
        captionOffset_.start(captionOffset_.value(), captionDownOffset_, d);
    }
}

void TextInput::onContentsChange(int position, int, int added)
{
    // Laying out a line that holds a long run without a break opportunity
    // takes time that grows with the square of the run: a pasted megabyte
    // without blanks would hold the program for many seconds, and again
    // on every key. Such a text breaks its lines anywhere instead, until
    // the field is too short to hold such a run again.
    QTextDocument* doc = document();
    const int length = doc->characterCount();
    if (breaksAnywhere()) {
        if (length <= kLongRun)
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return;
    }
    if (length <= kLongRun)
        return;
    // Only a run that takes in a changed character can be new.
    QTextCursor span(doc);
    span.setPosition(std::max(0, position - kLongRun));
    span.setPosition(std::min(length - 1, position + added + kLongRun), QTextCursor::KeepAnchor);
    const QString text = span.selectedText();
    int run = 0;
    for (const QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        if (run >= kLongRun) {
            setWordWrapMode(QTextOption::WrapAnywhere);
            return;
        }
    }
}

bool TextInput::isComposing() const
{
    const QTextLayout* layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

QVariant TextInput::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return inputMethodQuery(query, QVariant());
}

QVariant TextInput::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const
{
    // The text edit answers in the viewport's coordinates, which the
    // margins around the viewport move away from the field's own: the
    // candidate window would stand off the caret.
    const QPoint offset = viewport()->pos();
    switch (argument.userType()) {
        case QMetaType::QPointF:
            argument = argument.toPointF() - QPointF(offset);
            break;
        case QMetaType::QPoint:
            argument = argument.toPoint() - offset;
            break;
        case QMetaType::QRectF:
            argument = argument.toRectF().translated(-QPointF(offset));
            break;
        case QMetaType::QRect:
            argument = argument.toRect().translated(-offset);
            break;
        default:
            break;
    }
    const QVariant answer = QTextEdit::inputMethodQuery(query, argument);
    // The clip rectangle is the field's own already.
    if (query == Qt::ImInputItemClipRectangle)
        return answer;
    switch (answer.userType()) {
        case QMetaType::QPointF:
            return answer.toPointF() + QPointF(offset);
        case QMetaType::QPoint:
            return answer.toPoint() + offset;
        case QMetaType::QRectF:
            return answer.toRectF().translated(QPointF(offset));
        case QMetaType::QRect:
            return answer.toRect().translated(offset);
        default:
            return answer;
    }
}

QVariant TextInput::loadResource(int, const QUrl& name)
{
    if (const emoji::One* one = emojiFromUrl(name.toDisplayString()))
        return emoji::pixmap(one, 0).pixmap();
    return QVariant();
}

void TextInput::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // While an input method composes, these keys are its own: it commits
    // or drops the composition. The field neither sends the committed
    // part nor closes anything under the composition.
    if (isComposing() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        event->accept();
        return;
    }
    switch (key) {
        case Qt::Key_Escape:
            emit escapePressed();
            return;
        case Qt::Key_Tab:
            event->accept();
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete: {
            // One key takes a whole emoji sequence (a flag, a skin tone, a
            // joined family), not one of its code points.
            const bool back = key == Qt::Key_Backspace;
            // Shift+Backspace deletes like Backspace; Shift+Delete cuts.
            const Qt::KeyboardModifiers modifiers =
                event->modifiers() &
                ~(back ? Qt::KeypadModifier | Qt::ShiftModifier : Qt::KeypadModifier);
            QTextCursor cursor = textCursor();
            if (!isReadOnly() && !cursor.hasSelection() && modifiers == Qt::NoModifier) {
                const QPair<int, int> span = emojiAround(cursor, back);
                if (span.first >= 0) {
                    cursor.setPosition(span.first);
                    cursor.setPosition(span.second, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                    setTextCursor(cursor);
                    event->accept();
                    return;
                }
            }
            QTextEdit::keyPressEvent(event);
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const Qt::KeyboardModifiers modifiers = event->modifiers();
            const Qt::KeyboardModifier newLine = newLineModifier();
            if (newLine != Qt::NoModifier && (modifiers & newLine)) {
                insertNewLine();
            } else if (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier) {
                emit returnPressed();
                event->ignore();
            }
            return;
        }
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_Down:
        case Qt::Key_PageDown: {
            const int before = textCursor().position();
            QTextEdit::keyPressEvent(event);
            QTextCursor cursor = textCursor();
            if (cursor.position() != before)
                return;
            const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
            if (up ? cursor.atStart() : cursor.atEnd()) {
                emit unhandledNavigationKey(key);
            } else {
                cursor.movePosition(up ? QTextCursor::Start : QTextCursor::End);
                setTextCursor(cursor);
            }
            return;
        }
        default: {
            // A key that would go over the limit is refused before the text
            // edit takes it: typing is no undo step of its own, so a later
            // cut would leave undo stuck at the limit.
            const QString typed = event->text();
            if (maxLength_ > 0 && !isReadOnly() && !typed.isEmpty() && typed.at(0).isPrint()) {
                const QTextCursor cursor = textCursor();
                const int selected = cursor.selectionEnd() - cursor.selectionStart();
                if (toPlainText().size() - selected + typed.size() > maxLength_) {
                    setError(true, caption_ + tr(" is limited to %1 chars").arg(maxLength_));
                    event->accept();
                    return;
                }
            }
            QTextEdit::keyPressEvent(event);
        }
    }
}

void TextInput::focusInEvent(QFocusEvent* event)
{
    if (!isStatic()) {
        if (!captionFont_.isNull())
            captionLabel_->setFont(captionFont_);
        captionLabel_->setColors(error_ ? gui::style.warningRed : gui::style.inputFocus);
        const int current = focusLine_.value();
        const qint64 d = durationFor(width() - current);
        focusLine_.start(current, width(), d);
        captionOffset_.start(captionOffset_.value(), captionUpOffset_, d);
    }
    QTextEdit::focusInEvent(event);
}

void TextInput::focusOutEvent(QFocusEvent* event)
{
    if (!isStatic()) {
        captionLabel_->setColors(error_ ? gui::style.warningRed : captionColor_);
        const int current = focusLine_.value();
        const qint64 d = durationFor(current);
        focusLine_.start(current, 0, d);
        if (isEmpty() && !(flags_ & CaptionAbove))
            captionOffset_.start(captionOffset_.value(), captionDownOffset_, d);
    }
    setError(mandatory_ && isEmpty(), QString());
    QTextEdit::focusOutEvent(event);
}

int TextInput::underlineY() const
{
    const int inset = (flags_ & (StaticCaption | CaptionAbove)) ? gui::style.px2
                                                                : gui::style.px2 + underlineInset_;
    return viewport()->height() - 1 - inset;
}

QColor TextInput::lineColorFor(bool focus) const
{
    if (error_)
        return gui::style.warningRed->color;
    if (lineColor_.isValid())
        return lineColor_;
    return focus ? gui::style.inputFocus->color : gui::style.inputBorder->color;
}

void TextInput::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (flags_ & NoUnderline)
        return;
    QPainter p(viewport());
    const int y = underlineY();
    p.setPen(lineColorFor(false));
    p.drawLine(0, y, viewport()->width() - 1, y);
    if (!isReadOnly() && hasFocus()) {
        p.setPen(
            QPen(lineColorFor(true), gui::style.px2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const int end = focusLine_.isFinished() ? viewport()->width() : focusLine_.value();
        p.drawLine(0, y, end, y);
    }
}

void TextInput::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    updateHeight();
    onCaptionOffsetChanged();
}

QString localFilePath(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // A file on another host would be read here as a local path of the same
    // name; "localhost" is this machine.
    const QString host = url.host();
    QString path;
    if (host.isEmpty())
        path = url.toLocalFile();
    else if (host == QLatin1String("localhost"))
        path = url.path(QUrl::FullyDecoded);
    // A relative name would be taken from the working folder.
    return QDir::isAbsolutePath(path) ? path : QString();
}

namespace {

// Data that goes to the owner instead of into the text: a picture, or at
// least one local file.
bool carriesMedia(const QMimeData* source)
{
    if (source->hasImage())
        return true;
    if (!source->hasUrls())
        return false;
    const QList<QUrl> urls = source->urls();
    return std::any_of(urls.begin(), urls.end(),
                       [](const QUrl& url) { return !localFilePath(url).isEmpty(); });
}

// Takes HTML apart without loading what it refers to: style sheets named in
// it would be read from disk, and a pipe or device there never ends.
class InertDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

QString htmlAsPlainText(const QString& html)
{
    InertDocument inert;
    return QTextDocumentFragment::fromHtml(html, &inert).toPlainText();
}

// A dropped picture or file is sent from where it is: the drop is a copy,
// so that its source never deletes it as moved.
template <class Event>
void copyDroppedMedia(Event* event)
{
    const QMimeData* data = event->mimeData();
    if (!event->isAccepted() || !data || !carriesMedia(data))
        return;
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else
        event->ignore();
}

}  // namespace

void TextInput::dragEnterEvent(QDragEnterEvent* event)
{
    QTextEdit::dragEnterEvent(event);
    copyDroppedMedia(event);
}

void TextInput::dragMoveEvent(QDragMoveEvent* event)
{
    QTextEdit::dragMoveEvent(event);
    copyDroppedMedia(event);
}

void TextInput::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && carriesMedia(data) && !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    QTextEdit::dropEvent(event);
    copyDroppedMedia(event);
}

bool TextInput::canInsertFromMimeData(const QMimeData* source) const
{
    if (!source || source->formats().isEmpty())
        return false;
    return source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

void TextInput::insertFromMimeData(const QMimeData* source)
{
    // An empty clipboard has nothing to insert; the base edit does not
    // survive one.
    if (!source || source->formats().isEmpty())
        return;
    if (carriesMedia(source)) {
        emit mediaPasted(source);
        return;
    }
    // Only the plain text: the base edit would take a markdown source as
    // rich text even so, showing formatting and links that are not sent.
    QMimeData plain;
    if (source->hasText())
        plain.setText(source->text());
    else if (source->hasHtml())
        plain.setText(htmlAsPlainText(source->html()));
    else
        return;
    QTextEdit::insertFromMimeData(&plain);
}

namespace {

// A character of the document's own text that is not copied as it is: a
// line or block separator, a frame mark, or the place of an object. Tested
// without branches, so that a loop over it is tested side by side.
inline bool isMarkChar(char16_t ch)
{
    return bool(unsigned((ch | 1) == 0x2029) | unsigned((ch | 1) == 0xFDD1) |
                unsigned(ch == 0xFFFC));
}

constexpr qsizetype kMarkChunk = 32;

// Whether the kMarkChunk characters at `data` hold a mark.
inline bool chunkHasMark(const char16_t* data)
{
    unsigned found = 0;
    for (qsizetype i = 0; i < kMarkChunk; ++i)
        found |= unsigned(isMarkChar(data[i]));
    return found != 0;
}

}  // namespace

QString TextInput::textBetween(int from, int to, bool* objects) const
{
    QTextDocument* doc = document();
    // The document's characters, separators and object places included, in
    // one copy; a position is an index into it.
    const QString raw = doc->toRawText();
    const qsizetype last = raw.size();
    const qsizetype begin = std::max(from, 0);
    const qsizetype end = to < 0 || to > last ? last : to;
    if (objects)
        *objects = false;
    if (begin >= end)
        return QString();
    const char16_t* data = reinterpret_cast<const char16_t*>(raw.constData());
    QString text;
    std::optional<QTextCursor> cursor;
    qsizetype run = begin;
    // Most text has no marks: it is tested a chunk at a time and taken whole.
    for (qsizetype at = begin; at < end;) {
        const qsizetype stop = std::min(at + kMarkChunk, end);
        if (stop - at == kMarkChunk && !chunkHasMark(data + at)) {
            at = stop;
            continue;
        }
        for (; at < stop; ++at) {
            const char16_t ch = data[at];
            if (!isMarkChar(ch))
                continue;
            if (text.isNull())
                text.reserve(end - begin + 32);
            text += QStringView(data + run, at - run);
            run = at + 1;
            if (ch != 0xFFFC) {
                text += QLatin1Char('\n');
                continue;
            }
            if (objects)
                *objects = true;
            // The object's format is that of the character before a cursor
            // placed after it.
            if (!cursor)
                cursor.emplace(doc);
            cursor->setPosition(int(at) + 1);
            const QTextCharFormat format = cursor->charFormat();
            if (const emoji::One* one =
                    format.isImageFormat() ? emojiFromUrl(format.toImageFormat().name()) : nullptr)
                text += one->text;
        }
    }
    if (text.isNull())
        return begin == 0 && end == last ? raw : raw.mid(begin, end - begin);
    text += QStringView(data + run, end - run);
    return text;
}

QMimeData* TextInput::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

}  // namespace crv::gui
