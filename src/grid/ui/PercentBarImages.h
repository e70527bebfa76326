#pragma once
// The tree's percent bars: one picture per whole percent from 0 to 101, drawn once per run of the
// program on first use and shared by every tree view; a row shows picture Int(percent).
#include <QPixmap>
#include <QSize>
#include <vector>

class PercentBarImages {
public:
    static constexpr int kCount = 102;

    explicit PercentBarImages(QSize size = defaultSize());

    // The picture for a whole percent; a null pixmap outside 0 .. 101.
    const QPixmap& picture(int percent);
    QSize size() const { return m_size; }
    bool built() const { return !m_pictures.empty(); }

    // Bar pictures of the default size, built at the first call of picture().
    static PercentBarImages& shared();
    static QSize defaultSize() { return QSize(50, 15); }

private:
    void build();

    QSize m_size;
    std::vector<QPixmap> m_pictures;
};
