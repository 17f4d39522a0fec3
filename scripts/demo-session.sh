# The demonstration session of about twenty attendees, as `zhost report`
# takes it (sourced by run.sh). It matches DemoSession() of the data library.
DEMO_SESSION=(--empresa 1 --fecha 16/12/2026 --parametro 1 --secuencial 1 --sesion 11)
