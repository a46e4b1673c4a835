#pragma once

// Owning lists of the records of one class (the items of an order, the instalments of a receivable): loaded
// one record per row, validated at once, copied, and telling their owner when records come and go.

#include "foundation/data/ActiveRecord.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zyl {

// A dataset rows can be appended to (the client datasets of grids and report forms).
class IEditableDataSet : public IDataSet {
public:
  // Starts a new row; SetFieldValue fills it.
  virtual void Append() = 0;
  // Keeps the row started by Append.
  virtual void Post() = 0;
};

class TActiveCollection {
public:
  // Acquires the calling thread's pooled connection. Create collections with NewCollection.
  explicit TActiveCollection(TCreateKey);
  // The item class is set before Initialize runs.
  TActiveCollection(TCreateKey, const TActiveRecordClass& itemClass);
  // Fires no OnRemove; frees the error list, query and builder, releases the connection, frees the records.
  virtual ~TActiveCollection();
  TActiveCollection(const TActiveCollection&) = delete;
  TActiveCollection& operator=(const TActiveCollection&) = delete;

  // The class of the records LoadFromDataSet and Assign create.
  const TActiveRecordClass* ItemClass = nullptr;
  std::function<void(TActiveRecord&)> OnAdd;
  // Called with a record that is already out of the list and about to be freed.
  std::function<void(TActiveRecord&)> OnRemove;

  // Writes the record's columns into the dataset's current row (TActiveRecord::SaveToDataSet).
  virtual void SaveItemToDataSet(IDataSet& dataSet, const TActiveRecord& record);
  // Run by NewCollection on the complete object; does nothing here.
  virtual void Initialize() {}
  // Appends the record, calls OnAdd with it and returns its index.
  virtual int Add(std::unique_ptr<TActiveRecord> record);
  // Takes the record out, calls OnRemove, frees it; returns the index it had (-1, and nothing else, when
  // the list does not hold it).
  virtual int Remove(TActiveRecord& record);
  // Clears the collection's error list and gathers the errors of every record that fails Validate, in
  // record order; true when there are none.
  virtual bool ValidateAll();
  // Clear, then one new record of ItemClass per row from the dataset's current row to its end.
  virtual void LoadFromDataSet(IDataSet& dataSet);
  // Appends one row per record (SaveItemToDataSet), then moves to the first row.
  virtual void SaveToDataSet(IEditableDataSet& dataSet);
  // Clear, then a copy (a new record of ItemClass, assigned from the other's) of each record of the other.
  // Nothing when other is null; without ItemClass raises EActiveRecordError
  // "Falta definir o atributo \"ItemClass\" da classe <class>".
  virtual void Assign(const TActiveCollection* other);
  // Calls OnRemove for every record in list order, then frees them all.
  virtual void Clear();
  virtual std::string ClassName() const { return ClassNameOf(typeid(*this)); }

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError "List index out of bounds (<index>)" outside the list.
  TActiveRecord& GetItem(int index) const;
  int IndexOf(const TActiveRecord& record) const;
  // Calls OnRemove with the record, then frees it.
  void Delete(int index);

  IQuery& GetQuery();
  TQueryBuilder& GetQueryBuilder();
  TErrorList& GetErrors();
  TSQLConnection& Connection() const { return *connection_; }

  // The records in list order (range-for).
  class TIterator {
  public:
    using Base = std::vector<std::unique_ptr<TActiveRecord>>::const_iterator;
    explicit TIterator(Base it) : it_(it) {}
    TActiveRecord& operator*() const { return **it_; }
    TIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const TIterator&) const = default;

  private:
    Base it_;
  };
  TIterator begin() const { return TIterator(items_.begin()); }
  TIterator end() const { return TIterator(items_.end()); }

protected:
  void CheckThread() const;
  std::unique_ptr<TActiveRecord> NewItem() const;

private:
  TPooledConnection connection_;
  int32_t ownerThread_;
  std::shared_ptr<TZylQuery> query_;
  std::unique_ptr<TQueryBuilder> builder_;
  std::unique_ptr<TErrorList> errors_;
  std::vector<std::unique_ptr<TActiveRecord>> items_;
};

// A collection whose items are records of class T.
template <class T>
class TActiveCollectionOf : public TActiveCollection {
public:
  explicit TActiveCollectionOf(TCreateKey key) : TActiveCollection(key, RecordClassOf<T>()) {}

  T& GetItem(int index) const { return static_cast<T&>(TActiveCollection::GetItem(index)); }

  // Refuses records of other classes, so GetItem's cast always holds.
  int Add(std::unique_ptr<TActiveRecord> record) override {
    if (!dynamic_cast<T*>(record.get()))
      throw EActiveRecordError(Format("A coleção %s aceita somente registros da classe %s (recebido: %s)", ClassName(),
                                      RecordClassOf<T>().Name, record ? record->ClassName() : std::string("nil")));
    return TActiveCollection::Add(std::move(record));
  }

  class TTypedIterator {
  public:
    explicit TTypedIterator(TIterator it) : it_(it) {}
    T& operator*() const { return static_cast<T&>(*it_); }
    TTypedIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const TTypedIterator&) const = default;

  private:
    TIterator it_;
  };
  TTypedIterator begin() const { return TTypedIterator(TActiveCollection::begin()); }
  TTypedIterator end() const { return TTypedIterator(TActiveCollection::end()); }
};

// A new collection of class T (TActiveCollection by default), initialised.
template <class T = TActiveCollection, class... Args>
std::unique_ptr<T> NewCollection(Args&&... args) {
  static_assert(std::is_base_of_v<TActiveCollection, T>, "not a collection class");
  return TObjectFactory::Make<T>(std::forward<Args>(args)...);
}

// Walks a query and loads each row into one record of the class, reused at every step and freed with the
// enumerator.
class TActiveRecordEnumerator {
public:
  TActiveRecordEnumerator(IQueryPtr query, const TActiveRecordClass& recordClass);
  static std::shared_ptr<TActiveRecordEnumerator> Create(IQueryPtr query, const TActiveRecordClass& recordClass) {
    return std::make_shared<TActiveRecordEnumerator>(std::move(query), recordClass);
  }

  // False when the query is empty or at its end; otherwise loads the current row and advances.
  bool MoveNext();
  // The record of the last MoveNext that answered true.
  TActiveRecord& Current() const;

private:
  IQueryPtr query_;
  const TActiveRecordClass& recordClass_;
  std::unique_ptr<TActiveRecord> current_;
};

}  // namespace zyl
