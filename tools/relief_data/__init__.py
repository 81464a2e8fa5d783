"""The data generator of the relief viewer: it writes a folder of the viewer's two files,
villes.csv (towns) and fra.geo.json (border), from open data or a user's own towns, and
reads such a folder back as the viewer does. tools/make_data.py is its command line."""
