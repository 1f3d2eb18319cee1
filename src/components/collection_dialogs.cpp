#include "components/collection_dialogs.h"

#include "components/collection_operate_components.h"
#include "components/create_collection_dialog.h"

namespace CollectionDialogs {

void showCreate(QWidget *parent, std::function<bool(const QString &)> submit)
{
    auto *dialog = new CreateCollectionDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &AppDialog::confirmed, dialog, [dialog, submit = std::move(submit)] {
        if (submit(dialog->name()))
            dialog->accept();
    });
    dialog->open();
}

void showRename(CollectionOperateComponents *collections, QWidget *context, qint64 collectionId,
                const QString &collectionName)
{
    auto *dialog = new CreateCollectionDialog(context, QStringLiteral("修改歌单"), collectionName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &AppDialog::confirmed, dialog, [collections, dialog, collectionId] {
        if (collections->renameCollection(collectionId, dialog->name()))
            dialog->accept();
    });
    dialog->open();
}

void showDeleteConfirm(CollectionOperateComponents *collections, QWidget *context, qint64 collectionId)
{
    auto *dialog = AppDialog::message(
        QStringLiteral("删除歌单"),
        QStringLiteral("删除歌单将删除与之关联的歌曲(歌曲本身不会被删除)，确认要删除该歌单么？"), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &AppDialog::confirmed, dialog, [collections, dialog, collectionId] {
        if (collections->deleteCollection(collectionId))
            dialog->accept();
    });
    dialog->open();
}

} // namespace CollectionDialogs
