#pragma once

#include <QObject>

/// Opens the local help pages in the desktop's browser.
class Help : public QObject
{
    Q_OBJECT
public:
    explicit Help(QObject* parent = nullptr);
    ~Help() override;

    static Help* _impl;

    /// The index page of the current language ("de" or "en"; any other setting opens "en").
    Q_INVOKABLE void open();
};
