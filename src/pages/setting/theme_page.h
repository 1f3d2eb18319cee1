#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

// "/theme": the theme colours as a wrapping grid of swatches; a tap applies one at once and
// stores it.
class ThemePage : public QWidget
{
    Q_OBJECT
public:
    explicit ThemePage(QWidget *parent = nullptr);

    struct Entry
    {
        const char *name;
        quint32 argb;
    };
    static const QList<Entry> &entries();
    // Applies the colour's theme to the whole program and stores it for the next start.
    static void choose(quint32 argb);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QGridLayout *m_grid;
    QList<QWidget *> m_swatches;
    int m_columns = 0;
};
