<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>event.cfm</title></head><body><p>event.cfm</p></body></html>
