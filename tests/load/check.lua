-- wrk script: cycles through the data, query and static routes and checks every
-- reply's status and shape. Arguments after "--": the script module's path.
local counter = 0
local requests = {}
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  local script = args[1] or "/"
  local json = { ["Content-Type"] = "application/json" }
  requests = {
    wrk.format("GET", "/api/table/public/items/data?limit=100&offset=200"),
    wrk.format("GET", "/api/table/public/items/data"),
    wrk.format("POST", "/api/query", json,
      '{"sql":"select id, name, note from items where id % 17 = 0; select count(*) as n from items"}'),
    wrk.format("GET", "/"),
    wrk.format("GET", script),
    wrk.format("GET", "/api/table/public/items/export/csv?limit=50"),
  }
  bad = 0
  last_bad = ""
end

function request()
  counter = counter + 1
  return requests[(counter % #requests) + 1]
end

-- Well-formed: a 200 whose body fits its content type. JSON replies are one object
-- with the keys of their route and balanced brackets; full parsing is the sampler's.
local function well_formed(status, headers, body)
  if status ~= 200 then return false end
  local kind = headers["Content-Type"] or headers["content-type"] or ""
  if kind == "application/json" then
    if body:sub(1, 1) ~= "{" or body:sub(-1) ~= "}" then return false end
    if body:find('"error":', 1, true) then return false end
    if not (body:find('"rows":[', 1, true) or body:find('"results":[', 1, true)) then return false end
    local _, opens = body:gsub("[%[{]", "")
    local _, closes = body:gsub("[%]}]", "")
    -- Brackets inside strings could skew the counts; the fixture's texts hold none.
    return opens == closes
  elseif kind:find("text/html", 1, true) then
    return body:find("</html>", 1, true) ~= nil or body:find("<h1>", 1, true) ~= nil
  elseif kind:find("text/javascript", 1, true) then
    return #body > 1000
  elseif kind:find("text/csv", 1, true) then
    local _, lines = body:gsub("\n", "")
    return body:sub(1, 13) == "id,name,note\n" and lines == 51
  end
  return false
end

function response(status, headers, body)
  if not well_formed(status, headers, body) then
    bad = bad + 1
    last_bad = status .. " " .. body:sub(1, 200)
  end
end

function done(summary, latency, _)
  local malformed = 0
  for _, thread in ipairs(threads) do
    local n = thread:get("bad") or 0
    malformed = malformed + n
    if n > 0 then io.write("malformed reply, e.g.: ", tostring(thread:get("last_bad")), "\n") end
  end
  local e = summary.errors
  io.write(string.format("LOAD requests=%d socket_errors=%d non2xx=%d timeouts=%d malformed=%d p99_ms=%.1f\n",
    summary.requests, e.connect + e.read + e.write, e.status, e.timeout, malformed,
    latency:percentile(99) / 1000))
end
