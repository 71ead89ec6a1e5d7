-- The statistics server that match reports are posted to. "afl2online" is the HTTP side the
-- online service announces at login; any other value is a host[:port], reached over plain http.
StatsServer =
{
	stats_server = "afl2online",
}
