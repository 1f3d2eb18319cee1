#include "drive_index.h"

#include <QJsonArray>

namespace localcloud {

DriveIndex DriveIndex::fromJson(const QJsonObject &json)
{
    DriveIndex index;
    for (const QJsonValue &value : json.value("entries").toArray()) {
        const QJsonObject o = value.toObject();
        DriveEntry e;
        e.id = o.value("id").toString();
        e.parentId = o.value("parent").toString();
        e.name = o.value("name").toString();
        e.diskName = o.value("disk").toString();
        e.folder = o.value("folder").toBool();
        e.trashed = o.value("trashed").toBool();
        e.pending = o.value("pending").toBool();
        e.uploadId = o.value("uploadId").toString();
        e.partCount = o.value("parts").toInt(1);
        e.createdMs = qint64(o.value("created").toDouble());
        e.modifiedMs = qint64(o.value("modified").toDouble());
        e.size = qint64(o.value("size").toDouble());
        if (!e.id.isEmpty() && !e.parentId.isEmpty() && !e.diskName.isEmpty())
            index.insert(e);
    }
    return index;
}

QJsonObject DriveIndex::toJson() const
{
    QJsonArray entries;
    for (const DriveEntry &e : m_entries) {
        entries.append(QJsonObject{{"id", e.id},
                                   {"parent", e.parentId},
                                   {"name", e.name},
                                   {"disk", e.diskName},
                                   {"folder", e.folder},
                                   {"trashed", e.trashed},
                                   {"pending", e.pending},
                                   {"uploadId", e.uploadId},
                                   {"parts", e.partCount},
                                   {"created", double(e.createdMs)},
                                   {"modified", double(e.modifiedMs)},
                                   {"size", double(e.size)}});
    }
    return {{"entries", entries}};
}

const DriveEntry *DriveIndex::find(const QString &id) const
{
    const auto it = m_entries.constFind(id);
    return it == m_entries.constEnd() ? nullptr : &*it;
}

DriveEntry *DriveIndex::find(const QString &id)
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &*it;
}

QList<const DriveEntry *> DriveIndex::childrenOf(const QString &folderId) const
{
    const QSet<QString> ids = m_children.value(folderId);
    QList<const DriveEntry *> children;
    children.reserve(ids.size());
    for (const QString &id : ids)
        children.append(find(id));
    return children;
}

const DriveEntry *DriveIndex::childWithDiskName(const QString &folderId, const QString &diskName) const
{
    for (const DriveEntry *child : childrenOf(folderId)) {
        if (child->diskName == diskName)
            return child;
    }
    return nullptr;
}

const DriveEntry *DriveIndex::visibleChild(const QString &folderId, const QString &name, bool folder) const
{
    for (const DriveEntry *child : childrenOf(folderId)) {
        if (!child->trashed && !child->pending && child->folder == folder && child->name == name)
            return child;
    }
    return nullptr;
}

bool DriveIndex::nameVisible(const QString &folderId, const QString &name) const
{
    return visibleChild(folderId, name, true) || visibleChild(folderId, name, false);
}

void DriveIndex::insert(const DriveEntry &entry)
{
    m_entries.insert(entry.id, entry);
    m_children[entry.parentId].insert(entry.id);
}

void DriveIndex::removeTree(const QString &id)
{
    for (const QString &child : m_children.take(id))
        removeTree(child);
    const DriveEntry *entry = find(id);
    if (!entry)
        return;
    auto siblings = m_children.find(entry->parentId);
    if (siblings != m_children.end())
        siblings->remove(id);
    m_entries.remove(id);
}

void DriveIndex::forEach(const std::function<void(const DriveEntry &)> &visit) const
{
    for (const DriveEntry &e : m_entries)
        visit(e);
}

} // namespace localcloud
