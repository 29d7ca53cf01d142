-- wrk script: list requests of players already on the list (as filled by
-- bench_server_load), half of them refreshing their entry.
local players = tonumber(os.getenv("PLAYERS") or "10000")
local counter = 0
request = function()
  counter = counter + 1
  local i = math.random(0, players - 1)
  local action = (counter % 2 == 0) and "Atualizar" or ""
  return wrk.format("GET", "/html/listarusuarios.php?NomeUsuario=p" .. i .. "&prog=Tabulim&Acao=" .. action ..
    "&versao=5.9.1&p=2001&compatibilidade=4")
end
