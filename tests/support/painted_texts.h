#pragma once
// The texts a widget paints, with where it paints them: the widget is
// rendered (as a grab renders it) into a device that keeps every piece of
// text drawn instead of pixels. A test then asks what a cell showed.

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <memory>
#include <vector>

namespace painted {

struct Text {
    QString text;
    QPointF at;    // start of its baseline, in the widget's coordinates
    qreal width;   // its advance
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts.push_back({item.text(), painter() ? painter()->transform().map(p) : p,
                         QFontMetricsF(item.font()).horizontalAdvance(item.text())});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Text> texts;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine *paintEngine() const override { return &engine_; }
    std::vector<Text> &texts() { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size_;
    mutable RecordingEngine engine_;
};

// Every text `w` (with its children) paints, in painting order.
inline std::vector<Text> Texts(QWidget &w)
{
    RecordingDevice device(w.size());
    {
        QPainter p(&device);
        w.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return device.texts();
}

// The texts painted over `r` (a cell's rectangle): their baseline lies
// within its height and they reach into its width (a text clipped by the
// cell counts).
inline QStringList TextsIn(QWidget &w, const QRect &r)
{
    QStringList found;
    for (const Text &t : Texts(w))
        if (t.at.y() >= r.top() && t.at.y() <= r.bottom() + 1 && t.at.x() < r.right() + 1 &&
            t.at.x() + t.width > r.left())
            found << t.text;
    return found;
}

}  // namespace painted
