#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"

#include <QColor>
#include <QString>
#include <QTextEdit>

class QMimeData;
class QUrl;

namespace crv::gui {

class Label;

// The path of a dropped or pasted URL that names a file of this machine by
// an absolute path; empty for any other URL.
QString localFilePath(const QUrl& url);

// The multi-line plain-text field: no frame or scroll bars, a height that
// follows the content between a minimum and a maximum, a caption, an
// underline and a growing focus line, an optional character limit, Return
// handling with the preferred new-line modifier, and pasted media handed to
// the owner instead of being inserted.
class TextInput : public QTextEdit {
    Q_OBJECT

public:
    enum StyleFlag {
        // Without CaptionAbove: no caption or focus-line animation.
        StaticCaption = 1,
        // The caption stands above the text in a top margin of its own.
        CaptionAbove = 2,
        // No underline or focus line, and no bottom padding.
        NoUnderline = 4,
        // The multi-line icon shows while the caption is raised.
        MultilineIcon = 8,
    };
    Q_DECLARE_FLAGS(StyleFlags, StyleFlag)

    TextInput(QWidget* parent, const Color& textColor, const Color& baseColor,
              const QString& caption, const Font& font, const Font& captionFont, int flags = 0);
    ~TextInput() override;

    int styleFlags() const { return flags_; }
    void setStyleFlags(int flags);
    void setTextColor(const QColor& color, const Font& font);
    void setPlaceholderText(const QString& caption);
    QString caption() const { return caption_; }
    void setCaptionColor(const Color& color);
    void setLineColor(const QColor& color);
    void setMandatory(bool mandatory);
    // Only a change of the state takes the text.
    void setError(bool on, const QString& text = QString());
    bool isError() const { return error_; }
    bool isEmpty() const;
    // The document's text from position `from` to `to` (-1: its end), each
    // emoji picture as its emoji text and each line or paragraph separator as
    // a line break. `objects`, when given, tells whether the range holds any
    // object (a picture): without one, a position is an index into the text.
    QString textBetween(int from, int to = -1, bool* objects = nullptr) const;
    void insertNewLine();
    void setHeightRange(int minHeight, int maxHeight);
    int minHeight() const { return minHeight_; }
    int maxHeight() const { return maxHeight_; }
    // 0 or less: no limit.
    void setMaxLength(int length);
    int maxLength() const { return maxLength_; }
    void updateHeight();

    // "emoji://i<index>" gives the emoji's pixmap; anything else nothing.
    QVariant loadResource(int type, const QUrl& name) override;

    Label* captionLabel() const { return captionLabel_; }
    Label* iconLabel() const { return iconLabel_; }
    int captionOffset() const { return captionOffset_.value(); }
    int focusLineLength() const { return focusLine_.value(); }
    // The y of the underline in the viewport.
    int underlineY() const;
    // An input method shows text here that is not committed yet.
    bool isComposing() const;
    // A run this long without a blank lets lines break anywhere.
    static constexpr int kLongRun = 10000;
    bool breaksAnywhere() const { return wordWrapMode() == QTextOption::WrapAnywhere; }

    // Rectangles in the field's coordinates, not the viewport's.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

signals:
    void returnPressed();
    void escapePressed();
    void mediaPasted(const QMimeData* mimeData);
    void unhandledNavigationKey(int key);
    void heightChanged();

public slots:
    void onDocumentContentsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The selection as plain text, emoji pictures as their emoji text.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void onContentsChange(int position, int removed, int added);
    void onCaptionOffsetChanged();
    bool isStatic() const;
    qint64 durationFor(int distance) const;
    const Font& currentCaptionFont() const;
    QColor lineColorFor(bool focus) const;

    QString caption_;
    Label* captionLabel_ = nullptr;
    Label* iconLabel_ = nullptr;
    Font font_;
    Font captionFont_;
    int flags_;
    QString errorText_;
    Color captionColor_;
    QColor lineColor_;
    bool mandatory_ = false;
    bool error_ = false;
    int minHeight_;
    int maxHeight_;
    int maxLength_ = 0;
    // Whether the field was empty after the last content change; not a copy
    // of the text, which may be megabytes.
    bool previousEmpty_ = true;
    int underlineInset_;
    int captionGap_;
    int captionDownOffset_;
    int captionUpOffset_;
    qint64 animationDuration_ = 180;
    AnimatedValue<int> captionOffset_;
    AnimatedValue<int> focusLine_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TextInput::StyleFlags)

}  // namespace crv::gui
