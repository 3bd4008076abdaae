/*
 * Shows the own user's photo gallery in a dialog and turns clicks into requests to the context.
 * prepare() hands the user's collection to the gallery, the accept button adds photos, and a
 * closed tile asks the server to delete that photo. Each change of the gallery makes the dialog
 * measure itself again.
 */
#include "gui/profiles/businessprofilephotoseditdialog.h"

#include "base/api/apiwrapper.h"
#include "base/model/photocollection.h"
#include "gui/profiles/ownbusiness.h"
#include "gui/theme/style.h"
#include "gui/widgets/photogallery.h"

namespace crv::gui {

BusinessProfilePhotosEditDialog::BusinessProfilePhotosEditDialog()
    : ContextDialog(tr("Business Profile Photos"), tr("ADD PHOTOS"), QString(),
                    DialogMetrics(gui::style.scale, 500, 400, 30, 30)),
      content_(new Content(this))
{
    setContentWidget(content_);
}

BusinessProfilePhotosEditDialog::~BusinessProfilePhotosEditDialog() = default;

void BusinessProfilePhotosEditDialog::prepare()
{
    if (base::RVUser* user = ownUser(context()))
        content_->gallery()->setCollection(user->photoGallery().data());
}

bool BusinessProfilePhotosEditDialog::canAccept()
{
    return true;
}

bool BusinessProfilePhotosEditDialog::onAccept()
{
    // Returning false keeps the dialog open, so that more photos can be added or deleted.
    if (base::Context* ctx = context())
        ctx->addBusinessGalleryPhoto();
    return false;
}

int BusinessProfilePhotosEditDialog::contentHeight()
{
    return content_->gallery()->height();
}

void BusinessProfilePhotosEditDialog::layoutContent()
{
    PhotoGallery* gallery = content_->gallery();
    // The width comes first, because the content then takes over the size the gallery has at that
    // width.
    gallery->setWidth(width(), true);
    gallery->move(0, 0);
    content_->resize(gallery->size());
}

BusinessProfilePhotosEditDialog::Content::Content(BusinessProfilePhotosEditDialog* dialog)
    : RVWidget(dialog),
      ContextMember(dialog->context()),
      gallery_(new PhotoGallery(this)),
      dialog_(dialog)
{
    gallery_->setCloseMode(1);
    connect(gallery_, &PhotoGallery::itemClosed, this, [this](tuint64 id) {
        if (base::Context* ctx = context())
            ctx->apiWrapper()->delBusinessProfileGalleryPhoto(id);
    });
    // contentHeight() is the height of the gallery, so the holder has to follow when tiles come or
    // go.
    connect(gallery_, &PhotoGallery::changed, dialog_, &Dialog::updateHolder);
}

BusinessProfilePhotosEditDialog::Content::~Content() = default;

}  // namespace crv::gui
