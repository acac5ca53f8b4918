/*
 * Owns one codec cancel handle from construction to destruction and forwards join and trigger to
 * it.
 */
#include "QMediaJobCancel.h"

#include "ravel_codec.h"

QMediaJobCancel::QMediaJobCancel()
    : m_cancel(devcodec_cancel_create())
{
}

QMediaJobCancel::~QMediaJobCancel() { devcodec_cancel_release(m_cancel); }

void QMediaJobCancel::joinHere() const { devcodec_cancel_join(m_cancel); }

void QMediaJobCancel::trigger() const { devcodec_cancel_trigger(m_cancel); }
