#include "pages/playDetail/detail_lyric_area.h"

#include "components/lyric/lyric_view.h"
#include "framework/ui/fade_in.h"
#include "framework/ui/paced_refresh.h"
#include "utils/play_util.h"

#include <QVariantAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString RefreshText = QStringLiteral("暂无外置歌词，点我刷新");
constexpr int Inset = 10;
constexpr int LinePaceMs = 100;
constexpr qreal MessageAlpha = 0.85;
} // namespace

DetailLyricArea::DetailLyricArea(PlayUtil *playUtil, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_stack(new QStackedWidget(this))
    , m_placeholder(new QPushButton(m_stack))
    , m_view(new LyricView(m_stack))
    , m_placeholderFade(framework::fadeIn(this, [this](qreal opacity) {
        m_placeholderOpacity = opacity;
        tintPlaceholder();
    }))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_placeholder->setFlat(true);
    m_placeholder->setCursor(Qt::PointingHandCursor);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_view);
    m_view->setInset(Inset);
    m_view->setEmptyText(QStringLiteral("暂无歌词"));

    connect(m_placeholder, &QPushButton::clicked, this, [this] {
        if (m_playUtil && m_placeholder->text() == RefreshText)
            m_playUtil->refreshCurrentExternalLyric();
    });
    connect(m_view, &LyricView::seekRequested, this, [this](qint64 ms) {
        if (m_playUtil)
            m_playUtil->seek(ms);
    });
    framework::observe(playUtil->lyricModel, m_view, [this](const LyricModelPtr &model) {
        m_view->setModel(model);
        m_view->setPosition(m_playUtil->position());
    });
    framework::observe(playUtil->lyricUi, this, [this](const MyLyricUi &ui) {
        m_view->setLyricUi(ui);
        const MyLyricUi::TextStyle style = ui.getOtherMainTextStyle();
        m_placeholder->setFont(style.font);
        // The message reads at the lyric's colour but never as faint as the lines around the
        // playing one: it is the only text in the area.
        m_placeholderAlpha = std::max<qreal>(style.color.alphaF(), MessageAlpha);
        tintPlaceholder();
    });
    auto *lineFollower = new framework::PacedRefresh(m_view, [this] { m_view->setPosition(m_playUtil->position()); }, LinePaceMs);
    lineFollower->watch(playUtil->position);
    for (const framework::ObservableBase *value :
         std::initializer_list<const framework::ObservableBase *>{&playUtil->lyricFrom, &playUtil->internalLyricLoading,
          &playUtil->internalLyric, &playUtil->externalLyricLoading, &playUtil->externalLyric})
        connect(value, &framework::ObservableBase::changed, this, &DetailLyricArea::showState);
    showState();
}

bool DetailLyricArea::showsLyric() const
{
    return m_stack->currentWidget() == m_view;
}

void DetailLyricArea::showState()
{
    const PlayUtil &p = *m_playUtil;
    if (p.lyricFrom() == 1) {
        if (p.internalLyricLoading())
            return showPlaceholder(QStringLiteral("内置歌词解析中"), 500, false);
        if (p.internalLyric().isEmpty())
            return showPlaceholder(QStringLiteral("暂无内置歌词"), 500, false);
    } else {
        if (p.externalLyricLoading())
            return showPlaceholder(QStringLiteral("外置歌词查找中"), 1000, false);
        if (p.externalLyric().isEmpty())
            return showPlaceholder(RefreshText, 1000, true);
    }
    m_stack->setCurrentWidget(m_view);
}

void DetailLyricArea::showPlaceholder(const QString &text, int fadeMs, bool refreshes)
{
    const bool changed = m_stack->currentWidget() != m_placeholder || m_placeholder->text() != text;
    m_placeholder->setText(text);
    m_placeholder->setAccessibleName(text);
    m_placeholder->setFocusPolicy(refreshes ? Qt::StrongFocus : Qt::NoFocus);
    m_placeholder->setCursor(refreshes ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_stack->setCurrentWidget(m_placeholder);
    if (!changed)
        return;
    m_placeholderFade->stop();
    m_placeholderFade->setDuration(fadeMs);
    m_placeholderFade->start();
}

// The placeholder fades in through its text colour: an opacity effect of its own would paint
// nothing while the page's fade-in effect is still on the whole area.
void DetailLyricArea::tintPlaceholder()
{
    m_placeholder->setStyleSheet(QStringLiteral("QPushButton { border: none; color: rgba(255,255,255,%1); }")
                                     .arg(m_placeholderAlpha * m_placeholderOpacity));
}
