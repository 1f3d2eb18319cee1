#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class PlayUtil;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// The lyric source and style sheet of the detail page: the global source (automatic, embedded or
// the LRC beside the song), the loaded song's own source, alignment, font size (5 to 100) and boldness. It keeps no state: every box shows
// PlayUtil's value, every tap calls PlayUtil, and the detail page follows at once.
class LyricSettingsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit LyricSettingsSheet(PlayUtil *playUtil, QWidget *parent = nullptr);

    static constexpr int MinimumSize = 5;
    static constexpr int MaximumSize = 100;

    QLabel *sizeLabel() const { return m_size; }

protected:
    // Enter on a focused box counts as a tap on it, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Option
    {
        QCheckBox *box;
        std::function<bool()> ticked;
    };

    void heading(const QString &text);
    void option(QLayout *into, const QString &label, const QString &explanation, std::function<bool()> ticked,
                std::function<void()> tap);
    QWidget *sizeRow();
    void changeSize(int step);
    void showValues();

    QPointer<PlayUtil> m_playUtil;
    QVBoxLayout *m_layout;
    QList<Option> m_options;
    QLabel *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
};
