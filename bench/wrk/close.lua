-- One request per connection: the server closes every connection after its answer.
wrk.method = "GET"
wrk.headers["Connection"] = "close"
