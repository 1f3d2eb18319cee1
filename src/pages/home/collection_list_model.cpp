#include "pages/home/collection_list_model.h"

#include "components/collection_operate_components.h"

CollectionListModel::CollectionListModel(CollectionOperateComponents *collections, QObject *parent)
    : QAbstractListModel(parent)
    , m_collections(collections)
{
    connect(collections, &CollectionOperateComponents::collectionListChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(collections, &CollectionOperateComponents::collectionDetailsChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    });
}

int CollectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_collections ? 0 : int(m_collections->collectionList().size());
}

QVariant CollectionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !m_collections)
        return {};
    const Collection &collection = m_collections->collectionList().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return collection.collectionName;
    case IdRole:
        return collection.id.value_or(0);
    case SubtitleRole:
        return subtitle(collection.num.value_or(0), collection.createTime);
    case TileSubtitleRole:
        return QString::number(collection.num.value_or(0)) + QStringLiteral("首 · ") + collection.createTime.left(10);
    case CoverRole:
        return collection.coverFilePath.value_or(QString());
    default:
        return {};
    }
}

QString CollectionListModel::subtitle(qint64 count, const QString &createTime)
{
    return QString::number(count) + QStringLiteral("首 · 创建于") + createTime.left(10);
}
