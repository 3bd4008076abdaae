#include "gui/callmeetingdialogs/documentsaving.h"

#include "app/core/appservices.h"
#include "base/context/context.h"
#include "base/model/documentmedia.h"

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
    const QPointer<base::Context> owner(context);
    AppServices::instance()->selectSaveFileName(suggestedName, fileFilterFor(suggestedName),
                                                [owner, document](const QString& path) {
                                                    if (owner)
                                                        owner->saveDocument(document, path);
                                                });
}

}  // namespace crv::gui
