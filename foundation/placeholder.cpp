// The foundation library: streams, files, text, time, paths, registry, log, zip, XML, scheduler.
