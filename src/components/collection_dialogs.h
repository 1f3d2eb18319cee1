#pragma once

#include <QString>

#include <functional>

class CollectionOperateComponents;
class QWidget;

// The dialogs that create, rename and delete a playlist.
namespace CollectionDialogs {

// The create-playlist dialog; `submit` gets the typed name and says whether to close.
void showCreate(QWidget *parent, std::function<bool(const QString &)> submit);
void showRename(CollectionOperateComponents *collections, QWidget *context, qint64 collectionId,
                const QString &collectionName);
void showDeleteConfirm(CollectionOperateComponents *collections, QWidget *context, qint64 collectionId);

} // namespace CollectionDialogs
