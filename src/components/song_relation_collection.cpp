#include "components/song_relation_collection.h"

#include "components/collection_membership.h"
#include "components/collection_operate_components.h"
#include "components/collection_tick_list.h"
#include "framework/ui/theme_manager.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
CollectionTickList::Rules rulesOf(CollectionMembership *membership)
{
    return {[membership](qint64 id) { return membership->isTicked(id); },
            [membership](qint64 id) { membership->toggleTicked(id); },
            [membership] { return membership->isRelationLoading(); },
            [membership] { return membership->relationLoadError(); },
            [membership] { membership->retryRelation(); }};
}
} // namespace

SongRelationCollection::SongRelationCollection(CollectionOperateComponents *collections, const QString &songName,
                                               bool dark, QWidget *parent)
    : QWidget(parent)
    , m_list(new CollectionTickList(collections,
                                     rulesOf(collections->membership()),
                                     dark, this))
{
    setObjectName(QStringLiteral("SongRelationCollection"));
    setAccessibleName(QStringLiteral("添加到歌单"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SongRelationCollection { background: transparent; }"));
    resize(SheetWidth, height());
    const QString text = dark ? QStringLiteral("white") : QStringLiteral("#333");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("添加到歌单"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(text));
    column->addWidget(title);
    if (!songName.isEmpty()) {
        auto *name = new QLabel(this);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("#ddd") : QStringLiteral("#636363")));
        name->setText(name->fontMetrics().elidedText(songName, Qt::ElideRight, SheetWidth - 40));
        name->setAccessibleName(songName);
        column->addWidget(name);
    }
    auto *create = new QPushButton(QStringLiteral("+ 新建歌单"), this);
    create->setAccessibleName(QStringLiteral("新建歌单"));
    create->setCursor(Qt::PointingHandCursor);
    create->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: %1; padding: 6px 0; }")
                              .arg(ThemeManager::instance().primary().name()));
    connect(create, &QPushButton::clicked, this, &SongRelationCollection::createRequested);
    column->addWidget(create);
    column->addWidget(m_list, 1);
    connect(collections->membership(), &CollectionMembership::relationChanged, m_list, &CollectionTickList::refresh);
}
