#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// A symbol of the catalog in one colour, fitted into the item's square and centred.
// Not final: QML derives from types it creates.
class LuneSymbol : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The name is in the catalog.
    Q_PROPERTY(bool valid READ valid NOTIFY nameChanged)

public:
    explicit LuneSymbol(QQuickItem* parent = nullptr);
    ~LuneSymbol() override;
    Q_DISABLE_COPY_MOVE(LuneSymbol)

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool valid() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
};

} // namespace ferrolune
