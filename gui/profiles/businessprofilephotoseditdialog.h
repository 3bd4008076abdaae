#pragma once

#include "base/context/contextmember.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"

namespace crv::gui {

class PhotoGallery;

// The own business gallery as tiles with a close mark: "ADD PHOTOS" uploads
// more, a close mark deletes that photo on the server.
class BusinessProfilePhotosEditDialog : public ContextDialog {
    Q_OBJECT

public:
    class Content;

    BusinessProfilePhotosEditDialog();
    ~BusinessProfilePhotosEditDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    Content* content() const { return content_; }

private:
    Content* content_;
};

class BusinessProfilePhotosEditDialog::Content : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    explicit Content(BusinessProfilePhotosEditDialog* dialog);
    ~Content() override;

    PhotoGallery* gallery() const { return gallery_; }

private:
    PhotoGallery* gallery_;
    BusinessProfilePhotosEditDialog* dialog_;
};

}  // namespace crv::gui
