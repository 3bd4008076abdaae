#pragma once

#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace crv::gui {

class IconButton;

// A row of round icon buttons, one per recognised social-profile link, in a
// fixed order of services; a click opens the button's link.
class SocialNetworksWidget : public RVWidget {
    Q_OBJECT

public:
    static constexpr int kEntryCount = 7;

    explicit SocialNetworksWidget(QWidget* parent);
    ~SocialNetworksWidget() override;

    void addUrl(const QString& url);
    void clear();
    bool isEmpty() const;

    IconButton* button(int entry) const { return buttons_.value(entry); }
    // The entry whose pattern matches the link first, or -1.
    int entryFor(const QString& url) const;

    QSize sizeHint() const override;

public slots:
    void onButtonClicked();

private:
    void arrange();
    int buttonSize() const;

    QList<IconButton*> buttons_;
    QList<QRegularExpression> patterns_;
};

}  // namespace crv::gui
