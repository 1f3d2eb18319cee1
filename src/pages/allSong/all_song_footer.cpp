#include "pages/allSong/all_song_footer.h"

#include "components/busy_indicator.h"
#include "framework/ui/icons.h"
#include "pages/allSong/all_song_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

AllSongFooter::AllSongFooter(AllSongController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_spinner(new BusyIndicator(16, QColor(), this))
    , m_icon(new QLabel(this))
    , m_text(new QPushButton(this))
{
    setFixedHeight(36);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_spinner);
    row->addWidget(m_icon);
    row->addWidget(m_text);
    row->addStretch();
    m_text->setFlat(true);
    m_text->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #636363; }"));
    connect(m_text, &QPushButton::clicked, this, &AllSongFooter::retry);
    const std::initializer_list<const framework::ObservableBase *> shown{&controller->isLoading, &controller->isAllLoaded,
                                                                         &controller->isLoadError};
    for (const framework::ObservableBase *value : shown)
        connect(value, &framework::ObservableBase::changed, this, &AllSongFooter::update);
    update();
}

QString AllSongFooter::text() const
{
    return isHidden() ? QString() : m_text->text();
}

void AllSongFooter::update()
{
    QString text;
    QString icon;
    const bool loading = m_controller->isLoading();
    if (loading) {
        text = QStringLiteral("拼命加载中 . . .");
    } else if (m_controller->isAllLoaded()) {
        icon = Icons::check;
        text = QStringLiteral("数据已全部加载完毕");
    } else if (m_controller->isLoadError()) {
        icon = Icons::error;
        text = QStringLiteral("加载出错，点我重试");
    }
    m_spinner->setVisible(loading);
    m_icon->setVisible(!icon.isEmpty());
    // A picture, not text: the reader hears the message beside it, not the glyph.
    m_icon->setPixmap(icon.isEmpty() ? QPixmap() : Icons::pixmap(icon, 16, palette().color(QPalette::WindowText), devicePixelRatioF()));
    m_text->setText(text);
    m_text->setAccessibleName(text);
    m_text->setCursor(m_controller->isLoadError() && !loading ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setHidden(text.isEmpty());
}

void AllSongFooter::retry()
{
    if (!m_controller || m_controller->isLoading() || !m_controller->isLoadError())
        return;
    if (m_controller->driveList().isEmpty())
        m_controller->refresh();
    else
        m_controller->getData(true);
}
