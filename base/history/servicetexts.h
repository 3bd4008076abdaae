#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tl {
class TL_messageService;
}  // namespace tl

namespace crv::base {

class RVModel;
class RVPeerData;
class RVPhotoMedia;

// The one line a service message shows, built from the model's current
// names when the item is made, as markup for the rich text: the names and
// titles in it show as they stand, and a name of the other writing direction
// at its start leaves the line in the interface's word order. `peer` is the
// history's peer (null allowed). An action of a kind not known here gives
// "---" and a warning.
QString serviceMessageText(RVModel* model, const RVPeerData* peer,
                           const tl::TL_messageService& message);

// The photo a photo-change message shows; null for every other action and
// for a removed photo.
RVPhotoMedia* serviceMessagePhoto(RVModel* model, const tl::TL_messageService& message);

// The users' names in the given order, joined with ", "; "Unknown" for an id
// the model does not hold.
QString userNames(const RVModel* model, const QList<qint64>& ids);
// The same for anonymous users.
QString anonymousUserNames(const RVModel* model, const QList<qint64>& ids);

}  // namespace crv::base
