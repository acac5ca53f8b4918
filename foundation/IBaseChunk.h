#pragma once

#include "QDataStorage.h"
#include "QSparseFields.h"

#include <QMetaType>
#include <QModelIndex>

#include <memory>
#include <string>

class QChunkControl;
class QMutex;

// The record behind every row of a list, table, tree or chat view. The date
// and the row's texts live in the value store; the check state and the other
// row fields are members. Subclasses add their own fields as further keys of the store.
class IBaseChunk : public QDataStorage
{
public:
    static constexpr const char* kDateKey = "CHUNK_DATE_KEY";

    // With ownMutex the record gets a lock for callers that share it between threads.
    explicit IBaseChunk(bool ownMutex = false);
    ~IBaseChunk() override;
    IBaseChunk(const IBaseChunk&) = delete;
    IBaseChunk& operator=(const IBaseChunk&) = delete;

    // 0 unchecked, 1 partly checked, 2 checked.
    virtual void SetCheck(int state);
    virtual int GetCheck() const;
    virtual void setCheckEnable(bool enable);
    virtual bool getCheckEnable() const;
    virtual void SetTitle(std::string title);
    virtual std::string GetTitle() const;
    virtual void SetID(int id);
    virtual int GetID() const;
    virtual void SetOwner(void* owner);
    virtual void* GetOwner() const;
    virtual void setDate(std::string date);
    virtual std::string getDate() const;
    virtual void setHash(std::string hash);
    virtual std::string getHash() const;
    virtual void setLocation(std::string location);
    virtual std::string getLocation() const;
    virtual void setEnable(bool enable);
    virtual bool getEnable() const;
    virtual void SetFilterId(std::string filterId);
    virtual std::string GetFilterId() const;
    virtual void setItemSearchText(std::string text);
    virtual std::string getItemSearchText() const;
    virtual void setImage(std::string image);
    virtual std::string GetImage() const;
    virtual void setThumbnailImage(std::string image);
    virtual std::string getThumbnailImage() const;
    virtual void SetImageLen(int length);
    virtual int GetImageLen() const;
    virtual void setData(void* data);
    virtual void* getData() const;
    // Where a view last painted the row; invalid until then.
    virtual void setModelIndex(const QModelIndex& index);
    virtual QModelIndex getModelIndex() const;
    virtual void setIsDeleted(bool deleted);
    virtual bool isDeleted() const;
    virtual void setSortValue(double value);
    virtual double getSortValue() const;
    virtual void setControlShow(bool show);
    virtual bool getControlShow() const;
    virtual void setToolTipText(std::string text);
    virtual std::string getToolTipText() const;
    virtual void setItemMaskImage(std::string image);
    virtual std::string getItemMakeImage() const;
    // Clears id, owner and title; the store, images and flags stay.
    virtual void Reset();
    virtual bool remove();

    // Without an own mutex these do nothing.
    void Lock();
    void UnLock();
    // Columns 0 to 31 follow the mask; every column above is enabled.
    void setColumnEnable(int column, bool on);
    bool getColumnEnable(int column) const;
    // The row's in-cell controls, made on first use and owned by the record.
    QChunkControl* getChunkControl();

private:
    static constexpr int kMaskColumns = 32;

    // What only a few rows of a view ever get, likewise made on first use.
    struct Rare
    {
        void* owner = nullptr;
        void* data = nullptr;
        QModelIndex modelIndex;
        int imageLen = 0;
        // Set bits are disabled columns, so that the default is all zeros.
        unsigned int disabledColumns = 0;
        std::unique_ptr<QMutex> mutex;
        std::unique_ptr<QChunkControl> chunkControl;
    };

    int m_id = 0;
    // A tick or a filter reads the check state of every row, so it is a member,
    // not a key of the store; as bit-fields it shares a byte with the flags.
    unsigned m_check : 2;
    bool m_checkEnable : 1;
    bool m_enable : 1;
    bool m_deleted : 1;
    bool m_controlShow : 1;
    double m_sortValue = 0.0;
    QSparseFields<Rare> m_rare;
};

// Records cross threads by queued signals.
Q_DECLARE_METATYPE(IBaseChunk*)
