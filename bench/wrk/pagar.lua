-- POST /pedidos/pagar: each request pays one order of the file named by PEDIDOS ("id balance" per line) in
-- cash, its whole balance, so it closes the order; each order is paid once. One request per connection.
wrk.method = "POST"
wrk.headers["Connection"] = "close"
wrk.headers["Content-Type"] = "application/json"

local threads = {}
function setup(thread)
  table.insert(threads, thread)
  thread:set("indice", #threads)
end

-- Thread i pays the orders i, i + n, i + 2n... of the file (n threads, PAGAR_THREADS).
function init(args)
  pedidos = {}
  for linha in io.lines(os.getenv("PEDIDOS")) do
    local id, valor = linha:match("^(%d+) ([%d.]+)$")
    if id then table.insert(pedidos, {id, valor}) end
  end
  passo = tonumber(os.getenv("PAGAR_THREADS"))
  proximo = indice
  esgotados = 0
end

request = function()
  local pedido = pedidos[proximo]
  if pedido == nil then
    -- Out of open orders: the answer would be an ignored payment, which is not what is measured.
    esgotados = esgotados + 1
    pedido = pedidos[#pedidos]
  end
  proximo = proximo + passo
  local body = '{"id_pedido_mardo":' .. pedido[1] .. ',"tipo_forma":1,"valor":' .. pedido[2] .. '}'
  return wrk.format(nil, "/pedidos/pagar", nil, body)
end

function done(summary, latency, requests)
  local esgotados = 0
  for _, thread in ipairs(threads) do esgotados = esgotados + thread:get("esgotados") end
  if esgotados > 0 then print("orders ran out: " .. esgotados .. " requests repeated a paid order") end
end
