#include "gui/callmeetingdialogs/documentsaving.h"

#include "app/core/appservices.h"
#include "base/context/context.h"
#include "base/model/documentmedia.h"
#include "base/model/rvmodel.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>

namespace crv::gui {

QString fileFilterFor(const QString& name)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QApplication::tr("All files (*)") : type.filterString();
}

void saveDocumentAs(base::RVDocumentMedia* document, const QString& suggestedName)
{
    base::Context* context = document ? document->context() : nullptr;
    if (!context)
        return;
    // The dialog runs its own event loop, in which a reset may free the
    // document: it is looked up again by id once a path is chosen.
    const QPointer<base::Context> owner(context);
    const qint64 id = document->id();
    AppServices::instance()->selectSaveFileName(
        suggestedName, fileFilterFor(suggestedName), [owner, id](const QString& path) {
            base::RVModel* model = owner ? owner->model() : nullptr;
            if (auto* found =
                    model ? dynamic_cast<base::RVDocumentMedia*>(model->document(id)) : nullptr)
                owner->saveDocument(found, path);
        });
}

}  // namespace crv::gui
