/*
 * Owns a list of records of one class as unique_ptrs, bound to the creating thread through a
 * pooled connection. The query and builder are created on first use and refuse other threads; the
 * error list is also created on first use but skips that check. Add, Remove, Delete and Clear call
 * OnAdd and OnRemove. LoadFromDataSet and Assign make new records through ItemClass.
 */
#include "foundation/data/ActiveCollection.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"

#include <algorithm>

namespace zyl {

// Records the creating thread; CheckThread compares each later GetQuery and GetQueryBuilder call
// against it.
TActiveCollection::TActiveCollection(TCreateKey) : ownerThread_(CurrentThreadId()) {}

TActiveCollection::TActiveCollection(TCreateKey key, const TActiveRecordClass& itemClass) : TActiveCollection(key) {
  ItemClass = &itemClass;
}

TActiveCollection::~TActiveCollection() {
  // Dropped first so that freeing the records fires no callback.
  OnRemove = nullptr;
  errors_.reset();
  // These resets free the query and builder before the records, which reverse declaration order
  // would otherwise free first.
  query_.reset();
  builder_.reset();
  // The records go with items_, the connection last.
}

void TActiveCollection::CheckThread() const {
  const int32_t self = CurrentThreadId();
  if (self != ownerThread_)
    throw EDatabaseError(Format("%s: a conexão da coleção pertence à thread %d e não pode ser usada na thread %d",
                                ClassName(), ownerThread_, self));
}

IQuery& TActiveCollection::GetQuery() {
  CheckThread();
  if (!query_) query_ = std::make_shared<TZylQuery>(connection_.Get());
  return *query_;
}

TQueryBuilder& TActiveCollection::GetQueryBuilder() {
  CheckThread();
  if (!builder_) builder_ = std::make_unique<TQueryBuilder>(connection_.Get());
  return *builder_;
}

TErrorList& TActiveCollection::GetErrors() {
  if (!errors_) errors_ = std::make_unique<TErrorList>();
  return *errors_;
}

TActiveRecord& TActiveCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  return *items_[static_cast<size_t>(index)];
}

int TActiveCollection::IndexOf(const TActiveRecord& record) const {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.get() == &record; });
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TActiveCollection::Add(std::unique_ptr<TActiveRecord> record) {
  if (!record) throw EActiveRecordError(Format("%s: registro nulo não pode ser adicionado", ClassName()));
  items_.push_back(std::move(record));
  TActiveRecord& added = *items_.back();
  if (OnAdd) OnAdd(added);
  return Count() - 1;
}

int TActiveCollection::Remove(TActiveRecord& record) {
  const int index = IndexOf(record);
  if (index < 0) return -1;
  // Moved out before erasing, so OnRemove sees a record already off the list but still alive; it
  // is freed when taken leaves scope.
  std::unique_ptr<TActiveRecord> taken = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  if (OnRemove) OnRemove(*taken);
  return index;
}

void TActiveCollection::Delete(int index) {
  TActiveRecord& record = GetItem(index);
  // Unlike in Remove, OnRemove runs here while the record is still in the list.
  if (OnRemove) OnRemove(record);
  // OnRemove may have changed the list: free the record where it is now.
  const int position = IndexOf(record);
  if (position >= 0) items_.erase(items_.begin() + position);
}

void TActiveCollection::Clear() {
  if (OnRemove)
    for (size_t i = 0; i < items_.size(); ++i) OnRemove(*items_[i]);
  items_.clear();
}

bool TActiveCollection::ValidateAll() {
  TErrorList& errors = GetErrors();
  errors.Clear();
  for (const auto& item : items_)
    if (!item->Validate()) errors.AddAll(item->GetErrors());
  // Only the collection's own list is counted; failing records add their errors in record order.
  return errors.Count() == 0;
}

std::unique_ptr<TActiveRecord> TActiveCollection::NewItem() const {
  if (!ItemClass) throw EActiveRecordError("Falta definir o atributo \"ItemClass\" da classe " + ClassName());
  return ItemClass->Create();
}

void TActiveCollection::LoadFromDataSet(IDataSet& dataSet) {
  Clear();
  // Starts at the dataset's current row, not its first.
  while (!dataSet.Eof()) {
    std::unique_ptr<TActiveRecord> record = NewItem();
    record->LoadFromDataSet(dataSet);
    Add(std::move(record));
    dataSet.Next();
  }
}

void TActiveCollection::SaveItemToDataSet(IDataSet& dataSet, const TActiveRecord& record) {
  record.SaveToDataSet(dataSet);
}

void TActiveCollection::SaveToDataSet(IEditableDataSet& dataSet) {
  for (const auto& item : items_) {
    dataSet.Append();
    SaveItemToDataSet(dataSet, *item);
    dataSet.Post();
  }
  dataSet.First();
}

void TActiveCollection::Assign(const TActiveCollection* other) {
  if (!other) return;
  if (other == this) return;
  // Check before clearing, so a collection without ItemClass keeps its records.
  if (!ItemClass) NewItem();
  Clear();
  for (const auto& source : other->items_) {
    std::unique_ptr<TActiveRecord> copy = NewItem();
    copy->Assign(*source);
    Add(std::move(copy));
  }
}

// ---- TActiveRecordEnumerator ----------------------------------------------------------------------------

TActiveRecordEnumerator::TActiveRecordEnumerator(IQueryPtr query, const TActiveRecordClass& recordClass)
    : query_(std::move(query)), recordClass_(recordClass) {}

bool TActiveRecordEnumerator::MoveNext() {
  if (!query_ || query_->IsEmpty() || query_->Eof()) return false;
  // One record is created on the first step and reloaded on each later one, so a reference taken
  // from Current shows the next row after another MoveNext.
  if (!current_) current_ = recordClass_.Create();
  current_->LoadFromDataSet(*query_);
  query_->Next();
  return true;
}

TActiveRecord& TActiveRecordEnumerator::Current() const {
  if (!current_) throw EActiveRecordError("TActiveRecordEnumerator: nenhum registro corrente");
  return *current_;
}

}  // namespace zyl
