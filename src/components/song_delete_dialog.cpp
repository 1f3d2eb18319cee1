#include "components/song_delete_dialog.h"

#include "components/busy_button.h"
#include "framework/ui/theme_manager.h"

#include <QLabel>
#include <QVBoxLayout>

SongDeleteDialog::SongDeleteDialog(const QString &songName, QWidget *parent)
    : AppDialog(QStringLiteral("删除歌曲"), new BusyButton(QStringLiteral("删 除")), parent)
    , m_delete(static_cast<BusyButton *>(confirmButton()))
{
    auto *name = new QLabel(this);
    name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(ThemeManager::instance().primary().name()));
    name->setText(name->fontMetrics().elidedText(songName, Qt::ElideRight, 270));
    name->setAccessibleName(songName);
    name->setToolTip(songName);
    auto *warning = new QLabel(Warning, this);
    warning->setWordWrap(true);
    body()->addWidget(name);
    body()->addSpacing(6);
    body()->addWidget(warning);
}

void SongDeleteDialog::setBusy(bool busy)
{
    m_delete->setBusy(busy);
}
